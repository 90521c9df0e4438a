/*
 * Turns the input into a stored step value, decodes it with the public function, and checks the
 * result against the document reader run on the same decompressed text. The first byte chooses
 * between raw stored text, which exercises the Base64 and gzip errors, and JSON encoded here,
 * which gets past them to the value readers.
 */
#include <sodium.h>
#include <zlib.h>

#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "model/values.h"
#include "model/values_detail.h"

namespace fuzz {

namespace {
// The stored form of `json`: gzip, then Base64.
std::string encode(std::string_view json) {
  z_stream zs{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized for the worst case because deflate is called just once, with Z_FINISH, and
  // must fit all its output.
  std::string gz(deflateBound(&zs, json.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
  zs.avail_in = static_cast<uInt>(json.size());
  zs.next_out = reinterpret_cast<Bytef*>(gz.data());
  zs.avail_out = static_cast<uInt>(gz.size());
  deflate(&zs, Z_FINISH);
  // Cuts the buffer to the bytes produced, so no padding gets encoded.
  gz.resize(zs.total_out);
  deflateEnd(&zs);
  std::string b64(sodium_base64_ENCODED_LEN(gz.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(gz.data()), gz.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.size() - 1);  // the terminating NUL
  return b64;
}
}  // namespace

int StepValues(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string stored = data[0] == 0 ? std::string(rest) : encode(rest);
  auto values = model::DecodeCompressedValues(stored);
  if (!values) FUZZ_CHECK(values.error().message().size() <= 1024, "short error");
  // The simdjson fast path reads what the document reader reads.
  auto text = model::detail::decompressBase64Gzip(stored);
  // Without decompressed text the document reader has nothing to read, so there is no second
  // result to compare.
  if (!text || text->empty()) return 0;
  auto documentValues = model::detail::decodeValuesDocument(text->view());
  FUZZ_CHECK(values.ok() == documentValues.ok(), "same outcome with and without the fast path");
  if (!values) {
    FUZZ_CHECK(values.error().message() == documentValues.error().message(),
               "same error with and without the fast path");
    return 0;
  }
  // Equal sizes are required before the loop, which indexes both lists by the same i.
  FUZZ_CHECK(values->size() == documentValues->size(), "same values with and without the fast path");
  for (size_t i = 0; i < values->size(); ++i) {
    const model::StepValue& a = (*values)[i];
    const model::StepValue& b = (*documentValues)[i];
    FUZZ_CHECK(a.Name == b.Name && a.Label == b.Label && a.Value == b.Value && a.DisplayValue == b.DisplayValue &&
                   a.Type == b.Type && a.Mandatory == b.Mandatory && a.ScriptActive == b.ScriptActive &&
                   a.Script == b.Script && a.Category == b.Category,
               "same values with and without the fast path");
  }
  return 0;
}

}  // namespace fuzz
