#pragma once
// Registers the makers of the clip-art, effect, preset-music and
// intro/credit views with the resource panel (ResourceViews.h); part of
// RegisterResourceViews.
void RegisterMediaResourceViews();
