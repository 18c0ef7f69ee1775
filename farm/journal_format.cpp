/*
 * Turns journal records into framed bytes and back, and makes the digests a journal compares from
 * one run to the next. Each encoder builds its frame through frame_builder, which leaves room for
 * the size, writes the kind and payload, then fills in the size and appends the layout's checksum.
 * read_frame checks a frame's bound and checksum before any payload decoder sees it; the decoders
 * read through reader and refuse payloads of the wrong length. The layout picks XXH3 or CRC-32 for
 * checksums and XXH3 or a cut SHA-256 for input digests, while table files are always hashed with
 * SHA-256.
 */
#include "farm/journal_format.hpp"

#include <openssl/evp.h>
#include <xxhash.h>
#include <zlib.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "communicate/limits.hpp"

namespace farm::journal {

// Integers and reals are copied between memory and the file with memcpy, so the file is
// little-endian only on a little-endian host; the build stops on any other.
static_assert(std::endian::native == std::endian::little, "the journal's integers and reals are little-endian");

namespace {

constexpr std::size_t size_bytes = 4;
constexpr std::size_t kind_bytes = 1;
constexpr std::size_t checksum_bytes = 4;
static_assert(frame_overhead == size_bytes + kind_bytes + checksum_bytes);

// XXH3's 64-bit hash is cut to its low 32 bits to fill the four-byte checksum field, the same
// width CRC-32 gives.
std::uint32_t checksum(layout l, std::span<const std::byte> b) {
  if (l == layout::xxh3) return static_cast<std::uint32_t>(XXH3_64bits(b.data(), b.size()));
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(b.data()), b.size()));
}

// Builds a framed record in place in `out`, whose storage is kept from record to record.
class frame_builder {
 public:
  // The size field starts as four placeholder bytes that finish overwrites, since the payload's
  // length is known only once it is all written.
  frame_builder(layout l, std::vector<std::byte>& out, record_kind kind) : layout_(l), out_(out) {
    out_.clear();
    out_.resize(size_bytes);
    out_.push_back(static_cast<std::byte>(kind));
  }
  template <typename T>
  void put(const T& value) {
    put_bytes(std::as_bytes(std::span<const T, 1>(&value, 1)));
  }
  void put_bytes(std::span<const std::byte> b) {
    const std::size_t at = out_.size();
    out_.resize(at + b.size());
    if (!b.empty()) std::memcpy(out_.data() + at, b.data(), b.size());
  }
  void finish() {
    // The size counts the payload alone: a generation record holds 4 + 1 + 8 = 13 bytes here, so
    // size is 8, and the checksum over those 13 bytes brings the frame to 17.
    const auto size = static_cast<std::uint32_t>(out_.size() - size_bytes - kind_bytes);
    std::memcpy(out_.data(), &size, size_bytes);
    put(checksum(layout_, out_));
  }

 private:
  layout layout_;
  std::vector<std::byte>& out_;
};

class reader {
 public:
  explicit reader(std::span<const std::byte> b) : bytes_(b) {}
  template <typename T>
  bool get(T& value) {
    // A read that would run past the end fails and consumes nothing.
    if (bytes_.size() < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data(), sizeof(T));
    bytes_ = bytes_.subspan(sizeof(T));
    return true;
  }
  bool get_bytes(std::span<std::byte> out) {
    if (bytes_.size() < out.size()) return false;
    std::memcpy(out.data(), bytes_.data(), out.size());
    bytes_ = bytes_.subspan(out.size());
    return true;
  }
  bool done() const { return bytes_.empty(); }
  std::size_t left() const { return bytes_.size(); }

 private:
  std::span<const std::byte> bytes_;
};

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

// Layout xxh3 gets the second mark; any other value gets the first.
std::string_view file_mark(layout l) {
  constexpr std::string_view first_mark = "EVALFARM-JOURNAL-1\n";
  constexpr std::string_view second_mark = "EVALFARM-JOURNAL-2\n";
  static_assert(first_mark.size() == file_mark_size && second_mark.size() == file_mark_size);
  return l == layout::xxh3 ? second_mark : first_mark;
}

std::vector<std::byte> encode(layout l, const header& h) {
  std::vector<std::byte> out;
  frame_builder w(l, out, record_kind::header);
  w.put(static_cast<std::uint32_t>(l));
  w.put(h.generations);
  w.put(h.population);
  w.put(static_cast<std::uint32_t>(h.program.size()));
  w.put_bytes(bytes_of(h.program));
  w.put_bytes(std::as_bytes(std::span(h.density)));
  w.put_bytes(std::as_bytes(std::span(h.temperature)));
  w.finish();
  return out;
}

void encode_result(layout l, std::vector<std::byte>& out, std::int32_t generation, std::int32_t candidate,
                   std::uint64_t digest, std::span<const double> values) {
  frame_builder w(l, out, record_kind::result);
  w.put(generation);
  w.put(candidate);
  w.put(digest);
  w.put(static_cast<std::uint32_t>(values.size()));
  w.put_bytes(std::as_bytes(values));
  w.finish();
}

std::vector<std::byte> encode(layout l, const result_record& r) {
  std::vector<std::byte> out;
  encode_result(l, out, r.generation, r.candidate, r.input_digest, r.values);
  return out;
}

std::vector<std::byte> encode(layout l, const generation_record& g) {
  std::vector<std::byte> out;
  frame_builder w(l, out, record_kind::generation);
  w.put(g.generation);
  w.put(g.candidates);
  w.finish();
  return out;
}

void encode_time(layout l, std::vector<std::byte>& out, const time_record& t) {
  frame_builder w(l, out, record_kind::time);
  w.put(t.input_digest);
  w.put(t.microseconds);
  w.finish();
}

std::optional<framed_record> read_frame(layout l, std::span<const std::byte> bytes) {
  std::uint32_t size = 0;
  if (bytes.size() < frame_overhead) return std::nullopt;
  std::memcpy(&size, bytes.data(), size_bytes);
  // A size above max_payload is refused outright, so garbage in a torn size field ends the read
  // instead of being taken for a large record still to come.
  if (size > max_payload || bytes.size() < frame_overhead + size) return std::nullopt;
  const std::size_t covered = size_bytes + kind_bytes + size;
  std::uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + covered, checksum_bytes);
  if (checksum(l, bytes.first(covered)) != stored) return std::nullopt;
  // The kind byte is passed on as stored; length is the whole frame, size + 9, so the caller can
  // step to the next record.
  return framed_record{static_cast<record_kind>(bytes[size_bytes]), bytes.subspan(size_bytes + kind_bytes, size),
                       covered + checksum_bytes};
}

std::optional<header> decode_header(layout l, std::span<const std::byte> payload) {
  reader r(payload);
  header h;
  std::uint32_t version = 0, name_size = 0;
  // The name's length is checked against what remains before the resize, so a corrupt count cannot
  // make the string larger than the payload.
  if (!r.get(version) || version != static_cast<std::uint32_t>(l) || !r.get(h.generations) || !r.get(h.population) ||
      !r.get(name_size) || name_size > r.left()) {
    return std::nullopt;
  }
  h.program.resize(name_size);
  if (!r.get_bytes(std::as_writable_bytes(std::span(h.program.data(), h.program.size())))) return std::nullopt;
  if (!r.get_bytes(std::as_writable_bytes(std::span(h.density))) ||
      !r.get_bytes(std::as_writable_bytes(std::span(h.temperature))) || !r.done()) {
    return std::nullopt;
  }
  return h;
}

std::optional<result_record> decode_result(std::span<const std::byte> payload) {
  reader r(payload);
  result_record rec;
  std::uint32_t count = 0;
  // The remaining bytes must be exactly count reals. That makes the get_bytes below certain to
  // succeed, which is why its result is not checked.
  if (!r.get(rec.generation) || !r.get(rec.candidate) || !r.get(rec.input_digest) || !r.get(count) ||
      r.left() != std::size_t{count} * sizeof(double)) {
    return std::nullopt;
  }
  rec.values.resize(count);
  r.get_bytes(std::as_writable_bytes(std::span(rec.values)));
  return rec;
}

std::optional<generation_record> decode_generation(std::span<const std::byte> payload) {
  reader r(payload);
  generation_record g;
  // done() rejects a payload with bytes left over after the two fields.
  if (!r.get(g.generation) || !r.get(g.candidates) || !r.done()) return std::nullopt;
  return g;
}

std::optional<time_record> decode_time(std::span<const std::byte> payload) {
  reader r(payload);
  time_record t;
  if (!r.get(t.input_digest) || !r.get(t.microseconds) || !r.done()) return std::nullopt;
  return t;
}

namespace {

// One digest context per thread, kept, and started by copying one made ready once:
// making a context ready costs more than the digest of a candidate's 160 bytes, and it is
// paid per candidate of every generation of a journaled run.
table_digest sha256(std::span<const std::byte> bytes) {
  static EVP_MD_CTX* const ready = [] {
    EVP_MD_CTX* made = EVP_MD_CTX_new();
    EVP_DigestInit_ex(made, EVP_sha256(), nullptr);
    return made;
  }();
  thread_local EVP_MD_CTX* const context = EVP_MD_CTX_new();
  table_digest digest{};
  unsigned int length = 0;
  // Copying the ready context resets this thread's context to a fresh SHA-256 state, whatever the
  // previous digest left in it.
  EVP_MD_CTX_copy_ex(context, ready);
  EVP_DigestUpdate(context, bytes.data(), bytes.size());
  EVP_DigestFinal_ex(context, digest.data(), &length);
  return digest;
}

}  // namespace

std::uint64_t input_digest(layout l, std::span<const double> inputs) {
  if (l == layout::xxh3) return XXH3_64bits(inputs.data(), inputs.size_bytes());
  // With the first layout, the digest is the first 8 bytes of the SHA-256, read as a little-endian
  // integer.
  const table_digest full = sha256(std::as_bytes(inputs));
  std::uint64_t first = 0;
  std::memcpy(&first, full.data(), sizeof first);
  return first;
}

std::optional<table_digest> file_digest(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // The whole file is read into memory; bad() tells a read error apart from the normal end of the
  // file.
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return sha256(bytes_of(text));
}

}  // namespace farm::journal
