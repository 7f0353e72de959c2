#pragma once
// What the movie tests of the output profiles share: a two-second slideshow
// of two generated pictures with a tone, the movie maker loaded as the
// program loads it, records for file outputs, and a movie checked with
// libavformat: container, codecs, size, rate, duration within a frame, and
// every packet of both streams decoded.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/OutputEncodeParams.h"

namespace rtest {

struct TMovieExpectation {
  std::string Format, Video, Audio;  // libavformat's names
  int Width = 0, Height = 0;
  double Fps = 0;
  int SampleRate = 0;
};
// Probes the movie at path against expect (failures are the test's).
void ExpectMovie(const UnicodeString& path, const TMovieExpectation& expect);

// The slideshow and the movie maker (the companion loader must be up).
class TSlideshowMovies {
public:
  // Makes the pictures, the tone, the slideshow and the maker; false (with
  // the test's failures) when one could not be made.
  bool Prepare();
  // Encodes the slideshow with the record into out; the maker's result.
  HRESULT Build(const TOutputEncodeParams& record, const UnicodeString& out);

  TTempDir dir;  // the pictures, and "work/" for the movies
  TShow show;
  TComPtr<IMovieMaker> maker;
};

class ProfileMovieTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override { ASSERT_TRUE(movies.Prepare()); }
  HRESULT Build(const TOutputEncodeParams& record, const UnicodeString& out) { return movies.Build(record, out); }

  TSlideshowMovies movies;
  TTempDir& dir = movies.dir;
};

}  // namespace rtest
