// Model containers, plain and enciphered, into the engine's load.
//
// Properties: a container's fields lie inside the buffer; the cipher keeps the length and is its
// own inverse; the engine loads a container exactly when it loads the same container enciphered,
// and a container that does not parse is never loaded. The only failure the load may raise is
// the engine's "load model error".

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/encryption.h"
#include "engine/model_container.h"
#include "engine/trelis_service.h"
#include "fuzz/fuzz_support.h"

namespace {

void checkFields(const std::vector<char>& buffer) {
  const auto fields = ukv::parse_model_container(buffer);
  const auto lengths = ukv::read_model_container_lengths(buffer);
  if (!fields) return;
  fuzz::check(lengths && lengths->param_len == fields->param_len && lengths->bin_len == fields->bin_len,
              "the parsed lengths are the lengths read");
  const char* begin = buffer.data();
  const char* end = begin + buffer.size();
  fuzz::check(fields->param_len >= 0 && fields->bin_len >= 0, "lengths are not negative");
  fuzz::check(fields->param.data() == begin + 4, "the param text starts after its length");
  fuzz::check(fields->param.size() <= static_cast<std::size_t>(fields->param_len), "the param text fits its field");
  fuzz::check(fields->param.find('\0') == std::string_view::npos, "the param text is cut at its first NUL");
  fuzz::check(fields->weights >= begin + 8 && fields->weights <= end, "the weights start inside the buffer");
  fuzz::check(static_cast<std::size_t>(end - fields->weights) >= static_cast<std::size_t>(fields->bin_len),
              "the weights end inside the buffer");
}

std::vector<char> cipher(const std::vector<char>& in) {
  Encryption encryption;
  std::vector<char> out;
  encryption.decrypt(in, out);
  fuzz::check(out.size() == in.size(), "the cipher keeps the length");
  return out;
}

// "" when both networks loaded, else the text the engine raised.
std::string load(const std::vector<char>& container, bool enciphered) {
  ukv::TrelisServiceConfiguration config;
  config.models_encrypted = enciphered;
  const std::vector<char> bytes = enciphered ? cipher(container) : container;
  ukv::TrelisService service;
  try {
    service.initialize({bytes, bytes}, config);
  } catch (const char* error) {
    fuzz::check(std::strcmp(error, "load model error") == 0, "the load raises only \"load model error\"");
    return error;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> container(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  checkFields(container);
  fuzz::check(cipher(cipher(container)) == container, "deciphering the enciphered form gives the container back");

  const std::string plain = load(container, false);
  fuzz::check(plain.empty() == false || ukv::parse_model_container(container).has_value(),
              "a container that does not parse is never loaded");
  fuzz::check(load(container, true) == plain, "the enciphered form loads exactly as the plain form");
  return 0;
}
