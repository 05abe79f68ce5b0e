/*
 * Tests for Model loading and for the container format: a 32-bit param_len, the param text, a
 * 32-bit bin_len, then the weights, with any trailing bytes ignored. load_from_memory accepts
 * several inputs: a container vector (weights copied), a handed-over buffer (weights kept in
 * place), separate param and weight vectors, or raw pointers. It returns 0 on success, -1 when the
 * container or param text is rejected, and -2 when the weights are. Container loads print a line
 * with both lengths to stderr. parse_model_container either returns the fields or nothing, and
 * make_model_container builds containers for the malformed-weight cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/model_container.h"
#include "engine_test_support.h"

namespace {

using engine_test::fixture;

// Copies v's four bytes in host order, so the containers built here are little-endian only on a
// little-endian host.
std::vector<char> le32(std::int32_t v) {
  std::vector<char> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

std::vector<char> concat(std::initializer_list<std::vector<char>> parts) {
  std::vector<char> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<char> text(const std::string& s) { return {s.begin(), s.end()}; }

// stderr is captured around the load so tests can check the size line it prints.
int load_capturing_stderr(Model& model, const std::vector<char>& buffer, std::string& err) {
  testing::internal::CaptureStderr();
  const int status = model.load_from_memory(buffer);
  err = testing::internal::GetCapturedStderr();
  return status;
}

TEST(ModelContainer, RejectedParamTextReportsLengthsAndMinusOne) {
  Model model;
  std::string err;
  // A param_len of 3 with text "abc" and bin_len 0 is well-formed as a container, but "abc" is not
  // a network, so the lengths are still printed and the result is -1.
  EXPECT_EQ(load_capturing_stderr(model, concat({le32(3), text("abc"), le32(0)}), err), -1);
  // An rfind starting at position 0 returns 0 only when err begins with the expected line.
  EXPECT_EQ(err.rfind("size of model(param, bin): 3 0\n", 0), 0u) << err;
}

TEST(ModelContainer, ValidContainerLoadsAndOwnsACopyOfTheWeights) {
  const auto buffer = fixture("tiny_quality.model");
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  Model first;
  Model second;
  std::string err;
  EXPECT_EQ(load_capturing_stderr(first, buffer, err), 0);
  EXPECT_EQ(err.rfind("size of model(param, bin): " + std::to_string(fields->param_len) + " " +
                          std::to_string(fields->bin_len) + "\n",
                      0),
            0u)
      << err;
  // A second load of the same buffer shows that each model copies the weights into its own memory;
  // the pointers are compared below.
  EXPECT_EQ(second.load_from_memory(buffer), 0);
  ASSERT_EQ(first.weights_size(), static_cast<std::size_t>(fields->bin_len));
  EXPECT_EQ(std::memcmp(first.weights.get(), fields->weights, first.weights_size()), 0);
  EXPECT_NE(first.weights.get(), second.weights.get());
  EXPECT_EQ(first.net.input_indexes().size(), 1u);
  EXPECT_EQ(first.net.output_indexes().size(), 1u);
}

// The container bytes go into a new heap array one byte longer than the container; ownership and
// the real length are passed to load_from_memory separately.
std::unique_ptr<unsigned char[]> handed_over(const std::vector<char>& bytes) {
  auto buffer = std::make_unique<unsigned char[]>(bytes.size() + 1);
  std::memcpy(buffer.get(), bytes.data(), bytes.size());
  return buffer;
}

// A container handed over keeps its weights in its own memory, moved to the front; the load
// reports and refuses exactly as the copying form does.
TEST(ModelContainer, HandedOverContainerKeepsItsWeightsInPlaceAndLoadsAsTheCopyingForm) {
  const auto buffer = fixture("tiny_quality.model");
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  Model model;
  auto owned = handed_over(buffer);
  const unsigned char* memory = owned.get();
  std::string err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(model.load_from_memory(std::move(owned), buffer.size()), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("size of model(param, bin): " + std::to_string(fields->param_len) + " " +
                          std::to_string(fields->bin_len) + "\n",
                      0),
            0u)
      << err;
  // The same address as the handed-over array shows that no copy was made.
  EXPECT_EQ(model.weights.get(), memory);
  ASSERT_EQ(model.weights_size(), static_cast<std::size_t>(fields->bin_len));
  EXPECT_EQ(std::memcmp(model.weights.get(), fields->weights, model.weights_size()), 0);
  EXPECT_EQ(model.net.output_indexes().size(), 1u);

  const std::vector<char> short_weights(fields->weights, fields->weights + fields->bin_len / 2);
  const auto cut = ukv::make_model_container(fields->param, short_weights);
  // Halved weights fail as weights (-2). Seven bytes cannot hold both length fields (-1). One byte
  // short leaves bin_len overrunning the buffer (-1).
  EXPECT_EQ(Model().load_from_memory(handed_over(cut), cut.size()), -2);
  EXPECT_EQ(Model().load_from_memory(handed_over(buffer), 7), -1);
  EXPECT_EQ(Model().load_from_memory(handed_over(buffer), buffer.size() - 1), -1);
}

TEST(ModelContainer, TrailingBytesAndAParamNulAreIgnored) {
  auto buffer = fixture("tiny_quality.model");
  auto trailing = buffer;
  // Loads with 100 extra bytes after the weights.
  trailing.insert(trailing.end(), 100, '\x5a');
  Model model;
  EXPECT_EQ(model.load_from_memory(trailing), 0);

  // The same network with the param text's own terminating NUL counted in param_len.
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  auto param = std::string(fields->param);
  param.push_back('\0');
  const std::vector<char> weights(fields->weights, fields->weights + fields->bin_len);
  EXPECT_EQ(model.load_from_memory(ukv::make_model_container(param, weights)), 0);
  // The two-vector form also accepts a param text that includes its NUL.
  EXPECT_EQ(model.load_from_memory(std::vector<char>(param.begin(), param.end()), weights), 0);
}

TEST(ModelContainer, WeightsRejectedKeepTheParamPartAndGiveMinusTwo) {
  const auto buffer = fixture("tiny_quality.model");
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  // Weights shorter than the network needs: ncnn's read is bounded to the copy.
  for (const int kept : {0, 4, fields->bin_len / 2, fields->bin_len - 1}) {
    const std::vector<char> weights(fields->weights, fields->weights + kept);
    Model model;
    std::string err;
    EXPECT_EQ(load_capturing_stderr(model, ukv::make_model_container(fields->param, weights), err), -2) << kept;
    // The input is still registered, so the param part stays loaded after the weights fail.
    EXPECT_EQ(model.net.input_indexes().size(), 1u) << kept;
  }
}

TEST(ModelContainer, MalformedContainersAreRejectedWithoutReadingPastTheBuffer) {
  const auto good = fixture("tiny_quality.model");
  const auto fields = ukv::parse_model_container(good);
  ASSERT_TRUE(fields);
  const std::vector<char> weights(fields->weights, fields->weights + fields->bin_len);
  const auto param = text(std::string(fields->param));
  const auto param_len = static_cast<std::int32_t>(param.size());
  struct Case {
    const char* name;
    std::vector<char> buffer;
  };
  // Each case corrupts a length field. Every case must fail and leave no weights behind.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"seven bytes", std::vector<char>(7, 0)},
      {"negative param_len", concat({le32(-1), le32(0)})},
      {"param_len past the end", concat({le32(1000), text("abcd")})},
      {"param_len near INT32_MAX", concat({le32(0x7fffffff), le32(0)})},
      {"negative bin_len", concat({le32(param_len), param, le32(-8), weights})},
      {"bin_len one past the end", concat({le32(param_len), param, le32(fields->bin_len + 1), weights})},
      {"bin_len INT32_MAX", concat({le32(param_len), param, le32(0x7fffffff), weights})},
  };
  for (const auto& c : cases) {
    Model model;
    std::string err;
    EXPECT_NE(load_capturing_stderr(model, c.buffer, err), 0) << c.name;
    EXPECT_EQ(model.weights_size(), 0u) << c.name;
  }
}

TEST(ModelContainer, ParserReportsFieldsOrNothing) {
  // The param field is read as a C string, so "a\0c" shows as "a" while param_len stays 3; the
  // trailing "tail" is ignored.
  const auto buffer = concat({le32(3), text(std::string("a\0c", 3)), le32(2), text("xy"), text("tail")});
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->param_len, 3);
  EXPECT_EQ(fields->param, "a");
  EXPECT_EQ(fields->bin_len, 2);
  EXPECT_EQ(std::string(fields->weights, 2), "xy");
  // A bin_len of 3 with only two bytes after it yields nothing.
  EXPECT_FALSE(ukv::parse_model_container(concat({le32(3), text("abc"), le32(3), text("xy")})));
}

TEST(Model, SettingsAndThreadNumber) {
  Model model;
  // With default settings, the target size is 224 and the means are all zero.
  EXPECT_EQ(model.target_size, 224);
  EXPECT_EQ(model.mean_vals, (std::vector<float>{0.f, 0.f, 0.f}));
  Model custom(96, {1.f, 2.f, 3.f}, {4.f, 5.f, 6.f});
  EXPECT_EQ(custom.target_size, 96);
  EXPECT_EQ(custom.norm_vals, (std::vector<float>{4.f, 5.f, 6.f}));
  // set_thread_number returns 0 and writes the value into net.opt.num_threads.
  EXPECT_EQ(custom.set_thread_number(2), 0);
  EXPECT_EQ(custom.net.opt.num_threads, 2);
}

TEST(Model, LoadingTurnsPackingOffAndPointerFormLoads) {
  const auto buffer = fixture("tiny_detector.model");
  const auto fields = ukv::parse_model_container(buffer);
  ASSERT_TRUE(fields);
  const std::string param(fields->param);
  const std::vector<char> weights(fields->weights, fields->weights + fields->bin_len);
  Model model;
  // Packing is switched on first, so the next check proves that loading turns it off.
  model.net.opt.use_packing_layout = true;
  EXPECT_EQ(model.load_from_memory(param.c_str(), weights.data()), 0);
  EXPECT_FALSE(model.net.opt.use_packing_layout);
  // A param text whose body is not a network is rejected with -1.
  EXPECT_EQ(model.load_from_memory("7767517\nnot a network", weights.data()), -1);
}

}  // namespace
