/*
 * Serves one regular file for an HTTP request. It picks a content type from the extension or the
 * first 512 bytes, answers conditional requests with 412 or 304, and honours a single byte range
 * with 206 or 416. The body is streamed by `pread` from the open descriptor, held in a shared
 * `OpenFile` that the content provider keeps alive until the engine has sent it. Dates are HTTP
 * dates in GMT.
 */
#include "platform/file_responder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuno {

namespace {

// This is matched against the lower-cased extension, so ".JPG" finds image/jpeg.
constexpr std::pair<std::string_view, std::string_view> kTypesByExtension[] = {
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/vnd.microsoft.icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".m4v", "video/x-m4v"},
    {".mov", "video/quicktime"},
    {".mp4", "video/mp4"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".webm", "video/webm"},
    {".webp", "image/webp"},
    {".woff2", "font/woff2"},
};

// Signatures of the formats a catalogue holds, for files without a known extension.
std::string_view SniffContentType(std::string_view head) {
  // The size check keeps a head shorter than the signature from matching or reading past its end.
  auto at = [&](std::size_t pos, std::string_view sig) {
    return head.size() >= pos + sig.size() && head.substr(pos, sig.size()) == sig;
  };
  if (at(0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (at(0, "\xff\xd8\xff")) return "image/jpeg";
  if (at(0, "GIF87a") || at(0, "GIF89a")) return "image/gif";
  if (at(0, "RIFF") && at(8, "WEBP")) return "image/webp";
  if (at(0, "%PDF-")) return "application/pdf";
  // Any file with "ftyp" at byte 4 is reported as video/mp4.
  if (at(4, "ftyp")) return "video/mp4";
  if (at(0, "\x1a\x45\xdf\xa3")) return "video/webm";
  // Every byte must be a control-free character or a tab, newline or CR. Bytes 0x7F and above
  // pass, and an empty head counts as text.
  bool text = std::all_of(head.begin(), head.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 || c == '\n' || c == '\r' || c == '\t';
  });
  return text ? "text/plain; charset=utf-8" : "application/octet-stream";
}

// One satisfiable byte range of a file of `size` bytes.
struct ByteRange {
  std::uint64_t first;
  std::uint64_t length;
};

enum class RangeVerdict { kWhole, kPart, kUnsatisfiable };

bool ParseNumber(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole string must be digits. For example, "12x", a sign or a value that overflows 64 bits
  // all fail.
  return ec == std::errc() && p == s.data() + s.size();
}

// A single "bytes=a-b", "bytes=a-" or "bytes=-n" range. Several ranges and
// malformed headers are answered with the whole file, as a server may.
RangeVerdict ParseRange(std::string_view header, std::uint64_t size, ByteRange& out) {
  if (!header.starts_with("bytes=")) return RangeVerdict::kWhole;
  std::string_view spec = header.substr(6);
  if (spec.find(',') != std::string_view::npos) return RangeVerdict::kWhole;
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return RangeVerdict::kWhole;
  std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
  std::uint64_t first, last;
  if (a.empty()) {  // the last n bytes
    if (!ParseNumber(b, last)) return RangeVerdict::kWhole;
    // For example, size 1000 with "bytes=-200" gives {800, 200}, and "-5000" is clamped to {0,
    // 1000}.
    if (last == 0 || size == 0) return RangeVerdict::kUnsatisfiable;
    last = std::min(last, size);
    out = {size - last, last};
    return RangeVerdict::kPart;
  }
  if (!ParseNumber(a, first)) return RangeVerdict::kWhole;
  if (b.empty()) {
    // An open end runs to the last byte.
    last = size ? size - 1 : 0;
  } else if (!ParseNumber(b, last) || last < first) {
    return RangeVerdict::kWhole;
  }
  // A start at or past the end is unsatisfiable, and for a 0-byte file every start is.
  if (first >= size) return RangeVerdict::kUnsatisfiable;
  last = std::min(last, size - 1);
  // For example, size 1000 with "bytes=900-1999" clamps last to 999 and gives {900, 100}.
  out = {first, last - first + 1};
  return RangeVerdict::kPart;
}

// An open file and its read buffer, shared with the content provider, which
// outlives the handler. The buffer lives on the heap so that the stacks of
// the engine's many threads stay small.
struct OpenFile {
  // Takes ownership of `f`, which the destructor closes.
  explicit OpenFile(int f) : fd(f) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }
  int fd;
  std::vector<char> buffer;
};

}  // namespace

std::string FormatHttpDate(std::time_t t) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  // These are indexed by `tm_wday` (0 = Sunday) and `tm_mon` (0 = January).
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return buf;
}

bool ParseHttpDate(const std::string& text, std::time_t& out) {
  std::tm parts{};
  // Only this exact GMT form is accepted, and it must consume the whole text. `timegm` reads the
  // fields as UTC.
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  if (!end || *end != '\0') return false;
  out = timegm(&parts);
  return true;
}

std::string ContentTypeFor(std::string_view name, std::string_view head) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.rfind('/');
  // The dot must come after the last slash, so for "a.d/file" no extension is used and the head is
  // sniffed.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypesByExtension) {
      if (ext == suffix) return std::string(type);
    }
  }
  return std::string(SniffContentType(head));
}

void ServeFile(const httplib::Request& req, httplib::Response& res,
               const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // A missing file, a directory or another non-regular file all get 404 with no body.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    res.status = 404;
    return;
  }
  auto opened = std::make_shared<OpenFile>(fd);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Only whole seconds are kept, matching the resolution of HTTP dates, so a file written within
  // the same second as If-Modified-Since still counts as unmodified.
  const std::time_t modified = st.st_mtim.tv_sec;

  char head[512];
  // The head is read before any answer. A failed read leaves `got` ≤ 0, and the type is then
  // sniffed from an empty head.
  ssize_t got = ::pread(fd, head, sizeof head, 0);
  res.set_header("Last-Modified", FormatHttpDate(modified));
  res.set_header("Accept-Ranges", "bytes");

  std::time_t since;
  // If-Unmodified-Since is checked before If-Modified-Since. An unparsable date leaves its header
  // without effect.
  if (req.has_header("If-Unmodified-Since") &&
      ParseHttpDate(req.get_header_value("If-Unmodified-Since"), since) && modified > since) {
    res.status = 412;
    return;
  }
  if (req.has_header("If-Modified-Since") &&
      ParseHttpDate(req.get_header_value("If-Modified-Since"), since) && modified <= since) {
    res.status = 304;
    return;
  }

  ByteRange range{0, size};
  RangeVerdict verdict = RangeVerdict::kWhole;
  if (req.has_header("Range")) {
    std::time_t if_range;
    // If-Range is honoured only as a date. An entity tag or an unparsable value sends the whole
    // file.
    bool current = !req.has_header("If-Range") ||
                   (ParseHttpDate(req.get_header_value("If-Range"), if_range) &&
                    modified <= if_range);
    if (current) verdict = ParseRange(req.get_header_value("Range"), size, range);
  }
  // The engine would apply its own reading of Range on top of ours; this
  // handler has settled the range, so the engine must not.
  const_cast<httplib::Request&>(req).ranges.clear();

  // The 416 carries the full size so the client can retry a valid range.
  if (verdict == RangeVerdict::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  if (verdict == RangeVerdict::kPart) {
    res.status = 206;
    // The end is inclusive. For example, {900, 100} of 1000 bytes gives "bytes 900-999/1000".
    res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.first + range.length - 1) + "/" +
                                        std::to_string(size));
  } else {
    res.status = 200;
  }
  std::string type = ContentTypeFor(file.filename().string(),
                                    std::string_view(head, got > 0 ? std::size_t(got) : 0));
  // Only an empty file reaches this with a length of 0, because a part always has at least one
  // byte.
  if (range.length == 0) {
    res.set_content("", type);
    return;
  }
  const std::uint64_t start = range.first;
  res.set_content_provider(
      range.length, type,
      [opened, start](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        auto& buf = opened->buffer;
        // A 64 KiB buffer is allocated on the first call, and each call writes at most that much.
        if (buf.empty()) buf.resize(64 * 1024);
        std::size_t want = std::min(length, buf.size());
        // `pread` at an absolute position needs no shared file offset, so repeated calls cannot
        // disturb one another.
        ssize_t n = ::pread(opened->fd, buf.data(), want, static_cast<off_t>(start + offset));
        if (n <= 0) return false;  // the file shrank or failed: drop the connection
        return sink.write(buf.data(), static_cast<std::size_t>(n));
      });
}

}  // namespace zuno
