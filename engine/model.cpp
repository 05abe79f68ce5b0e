#include "engine/model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include <datareader.h>

#include "engine/model_container.h"

Model::Model() = default;

Model::Model(int target_size_, std::vector<float> mean_vals_, std::vector<float> norm_vals_)
    : target_size(target_size_), mean_vals(std::move(mean_vals_)), norm_vals(std::move(norm_vals_)) {}

Model::~Model() {
  // The net may still reference the weights copy; drop it first.
  net.clear();
}

void Model::take_weights(const char* data, std::size_t size) {
  // One extra byte keeps the array non-null for an empty weights field.
  std::unique_ptr<unsigned char[]> copy(new unsigned char[size + 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  // The old copy is released only after the net stops referencing it.
  net.clear();
  weights = std::move(copy);
  weights_size_ = size;
}

namespace {

// The container's fields, after the line with its lengths that every load reports.
std::optional<ukv::ModelContainerFields> reported_fields(std::span<const char> buffer) {
  const auto lengths = ukv::read_model_container_lengths(buffer);
  if (!lengths) return std::nullopt;
  std::fprintf(stderr, "size of model(param, bin): %d %d\n", lengths->param_len, lengths->bin_len);
  return ukv::parse_model_container(buffer);
}

}  // namespace

int Model::load_from_memory(const std::vector<char>& buffer) {
  const auto fields = reported_fields(buffer);
  if (!fields) return -1;
  take_weights(fields->weights, static_cast<std::size_t>(fields->bin_len));
  return load_bounded(std::string(fields->param), weights.get(), weights_size_);
}

int Model::load_from_memory(std::unique_ptr<unsigned char[]> buffer, std::size_t size) {
  const auto fields = reported_fields({reinterpret_cast<const char*>(buffer.get()), size});
  if (!fields) return -1;
  const std::string param(fields->param);
  const auto bin_size = static_cast<std::size_t>(fields->bin_len);
  // The weights move to the front of the buffer, which becomes the weights copy: aligned as a
  // copy of their own would be, without a second buffer of their size to fill.
  std::memmove(buffer.get(), fields->weights, bin_size);
  // The old copy is released only after the net stops referencing it.
  net.clear();
  weights = std::move(buffer);
  weights_size_ = bin_size;
  return load_bounded(param, weights.get(), weights_size_);
}

int Model::load_from_memory(const char* param, const char* bin) {
  net.clear();
  net.opt.use_packing_layout = false;
  if (net.load_param_mem(param) < 0) return -1;
  const auto* cursor = reinterpret_cast<const unsigned char*>(bin);
  ncnn::DataReaderFromMemory reader(cursor);
  if (net.load_model(reader) < 0) return -2;
  return 0;
}

int Model::load_from_memory(const std::vector<char>& param, const std::vector<char>& bin) {
  const auto nul = std::find(param.begin(), param.end(), '\0');
  take_weights(bin.data(), bin.size());
  return load_bounded(std::string(param.begin(), nul), weights.get(), weights_size_);
}

int Model::load_bounded(const std::string& param, const unsigned char* bin, std::size_t bin_size) {
  net.clear();
  net.opt.use_packing_layout = false;
  if (net.load_param_mem(param.c_str()) < 0) return -1;
  // Bound ncnn's read to the copy: weights shorter than the network needs are rejected instead
  // of being read past their end.
  const unsigned char* cursor = bin;
  ncnn::DataReaderFromMemory reader(cursor, bin_size);
  if (net.load_model(reader) < 0) return -2;
  return 0;
}

int Model::set_thread_number(int n) {
  net.opt.num_threads = n;
  return 0;
}
