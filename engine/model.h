// Common base of the two networks: one ncnn net, its preprocessing constants and the weights
// copy that the net reads in place.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <net.h>

class Model {
 public:
  Model();
  Model(int target_size, std::vector<float> mean_vals, std::vector<float> norm_vals);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  // Loads a whole model container. 0 when both parts loaded, -1 when the param text was
  // rejected or the container is malformed, -2 when the weights were rejected.
  [[nodiscard]] int load_from_memory(const std::vector<char>& buffer);
  // The same from a container of `size` bytes that the model takes over: its weights stay in
  // that memory instead of being copied out.
  [[nodiscard]] int load_from_memory(std::unique_ptr<unsigned char[]> buffer, std::size_t size);
  // A NUL-terminated param text and a weights block the caller keeps alive; ncnn's read of the
  // weights is not bounded here, so prefer the container form.
  [[nodiscard]] int load_from_memory(const char* param, const char* bin);
  // Both parts in vectors; the weights are copied into the model and their read is bounded.
  [[nodiscard]] int load_from_memory(const std::vector<char>& param, const std::vector<char>& bin);
  int set_thread_number(int n);

  // Size of the weights copy in bytes.
  std::size_t weights_size() const { return weights_size_; }

  int target_size = 224;
  std::vector<float> mean_vals{0.f, 0.f, 0.f};
  std::vector<float> norm_vals{0.f, 0.f, 0.f};
  ncnn::Net net;
  std::unique_ptr<unsigned char[]> weights;

 private:
  void take_weights(const char* data, std::size_t size);
  [[nodiscard]] int load_bounded(const std::string& param, const unsigned char* bin, std::size_t bin_size);
  std::size_t weights_size_ = 0;
};
