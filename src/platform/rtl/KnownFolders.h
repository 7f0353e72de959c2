#pragma once
// The folders the program knows by role (documents, application data, cache,
// temporary files) and where they are on this system. Every other unit asks
// here; nothing else reads HOME or the XDG variables.
#include "platform/rtl/System.h"

enum TKnownFolder {
  kfDocuments,      // the user's documents (XDG_DOCUMENTS_DIR, else ~/Documents)
  kfUserAppData,    // per-user program data ($XDG_DATA_HOME, else ~/.local/share)
  kfCommonAppData,  // data shared by all users of the machine: see GetKnownFolder
  kfLocalAppData,   // machine-local per-user data ($XDG_DATA_HOME, else ~/.local/share)
  kfCache,          // throw-away data ($XDG_CACHE_HOME, else ~/.cache)
  kfTemp,           // temporary files ($TMPDIR, else /tmp)
  kfHome,           // the home folder itself
  kfPictures,       // the user's pictures (XDG_PICTURES_DIR, else ~/Pictures)
  kfVideos,         // the user's videos (XDG_VIDEOS_DIR, else ~/Videos)
  kfMusic,          // the user's music (XDG_MUSIC_DIR, else ~/Music)
  // ---- program shell: sockets and locks of the running program
  kfRuntime,        // $XDG_RUNTIME_DIR; with LUMIVO_HOME or without it: <home>/.cache/run
  kfDesktop,        // the user's desktop (XDG_DESKTOP_DIR, else ~/Desktop)
  kfDownloads,      // the user's downloads (XDG_DOWNLOAD_DIR, else ~/Downloads)
  kfConfig,         // per-user configuration ($XDG_CONFIG_HOME, else ~/.config)
};

// Absolute path of the folder, without a trailing "/" (the root stays "/").
// The folder is not created.
//
// When LUMIVO_HOME is set (and not empty) it stands for the home folder, and
// the XDG variables are ignored, so a test or CI run never reads or writes
// anything under the real home. The temporary folder does not depend on it.
UnicodeString GetKnownFolder(TKnownFolder folder);
