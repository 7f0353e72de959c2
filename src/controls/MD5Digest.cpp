// The MD5 digest, file fingerprint, file version text and connection test (MD5Digest.h).
#include "controls/MD5Digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "controls/GlobalHelpers.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The test is strict, so a file of exactly 10,485,760 bytes is already sampled.
constexpr Int64 kWholeFileLimit = 10 * 1024 * 1024;  // 10 MiB
// Serves both as the read buffer for whole files and as the gap between the samples of large ones.
constexpr std::size_t kPiece = 5 * 1024 * 1024;      // 5 MiB
constexpr std::size_t kSample = 1024;

struct TMdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxDeleter>;

// A descriptor closed when it goes out of scope.
struct TFileHandle {
  int fd;
  ~TFileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// Repeats a read that a signal interrupted before any data came. The result is 0 at the end of the
// file and negative on any other error; HashFile stops reading on both.
ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

// open_ tells whether the context can take data: Init sets it and Final clears it, so the object
// can be reused without an explicit Init.
class TMD5 : public TComObject<TMD5, IMD5> {
public:
  TMD5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw EOutOfMemory(u"Out of memory");
    Init();
  }

  void Init() override {
    EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr);
    open_ = true;
  }

  void Update(const void* Bytes, std::size_t Count) override {
    if (!open_) Init();
    // An empty Update adds nothing, but it has still opened a new digest if the last one was
    // finished.
    if (Count) EVP_DigestUpdate(ctx_.get(), Bytes, Count);
  }

  void HashText(const UnicodeString& Text) override {
    const std::string utf8 = UTF8Encode(Text);
    Update(utf8.data(), utf8.size());
  }

  void HashFile(const UnicodeString& Path) override {
    TFileHandle file{::open(UTF8Encode(Path).c_str(), O_RDONLY | O_CLOEXEC)};
    // Thrown before any byte is added, so a failed open leaves the running digest as it was.
    if (file.fd < 0) throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {Path, SysErrorMessage(errno)}));
    struct stat st {};
    ::fstat(file.fd, &st);
    const Int64 size = st.st_size;
    if (size < kWholeFileLimit) {
      std::vector<char> buffer(kPiece);
      for (;;) {
        const ssize_t n = ReadSome(file.fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        Update(buffer.data(), static_cast<std::size_t>(n));
      }
    } else {
      // Samples of 1,024 bytes, each 5 MiB after the end of the one before,
      // until the position lands on the end exactly or a read gives nothing.
      char sample[kSample];
      Int64 position = 0;
      for (;;) {
        const ssize_t n = ::pread(file.fd, sample, kSample, position);
        if (n > 0) Update(sample, static_cast<std::size_t>(n));
        // For a file of exactly 10 MiB the samples start at 0 and 5,243,904; the next position,
        // 10,487,808, is past the end, so that read gives nothing and the loop stops.
        position += (n > 0 ? n : 0) + static_cast<Int64>(kPiece);
        if (n <= 0 || position == size) break;
      }
    }
    // Both branches come here, so small files also get the size after their bytes. A size of
    // 0x12345 adds 45 23 01 00.
    const auto low = static_cast<std::uint32_t>(size);
    const Byte sizeBytes[4] = {Byte(low), Byte(low >> 8), Byte(low >> 16), Byte(low >> 24)};
    Update(sizeBytes, sizeof sizeBytes);
  }

  std::array<Byte, 16> Final() override {
    // With no digest open, as on a second call in a row, the result is the digest of empty input.
    // HexDigest and GuidDigest both go through here, so only one of them can be asked per digest.
    if (!open_) Init();
    std::array<Byte, 16> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length);
    open_ = false;
    return digest;
  }

  UnicodeString HexDigest() override {
    UnicodeString text;
    for (Byte b : Final()) text += IntToHex(b, 2);
    return text;
  }

  UnicodeString GuidDigest() override {
    const std::array<Byte, 16> digest = Final();
    UnicodeString text = u"{";
    for (int i = 0; i < 16; ++i) {
      // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 4, 2, 2, 2 and 6 bytes.
      if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
      text += IntToHex(digest[i], 2);
    }
    return text + u"}";
  }

private:
  TMdCtx ctx_;
  bool open_ = false;
};

}  // namespace

TComPtr<IMD5> CreateMD5() { return TComPtr<IMD5>(new TMD5()); }

UnicodeString MD5OfText(const UnicodeString& Text) {
  TComPtr<IMD5> md5 = CreateMD5();
  md5->HashText(Text);
  return md5->HexDigest();
}

UnicodeString GetFileVersionString(const UnicodeString& File) {
  const UInt64 v = GetFileVersion64(File);
  if (!v) return UnicodeString();
  return Format(u"%d.%d.%d.%d", {Integer(v >> 48), Integer((v >> 32) & 0xFFFF), Integer((v >> 16) & 0xFFFF),
                                 Integer(v & 0xFFFF)});
}

bool IsInternetConnected() { return IsOnline(); }
