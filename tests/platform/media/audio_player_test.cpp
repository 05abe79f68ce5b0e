/*
 * Tests AudioPlayer on the voice-prompt MP3s from the resource bundle. Playback time comes from a
 * ManualClock, so the position and the end of playback are exact. The decoded prompt is checked
 * for its sample rate and channel count, then for play, pause, stop, seeking and volume clamping.
 * Files that are not MP3 audio must be refused with an error, and a truncated file must yield a
 * shorter duration.
 */
#include "platform/media/audio_player.h"

#include "platform/foundation/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/support/scratch_folder.h"

namespace {

std::filesystem::path voicePrompt(const std::string& lang) {
  // When the environment variable is set, it replaces the relative resources directory, so the
  // tests do not depend on the working directory.
  const char* dir = std::getenv("TRELIS_RESOURCE_DIR");
  const std::filesystem::path root = dir ? dir : "resources";
  return root / "Assets.bundle" / "VEKOXUAudio.bundle" / (lang + ".lproj") / "trelis_voice.mp3";
}

class AudioPlayerTest : public ::testing::Test {
 protected:
  std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
    auto path = tmp_ / name;
    // The temporary ofstream closes at the end of the statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Every player in these tests is given this clock, so playback time moves only when a test
  // advances it.
  std::shared_ptr<fnd::ManualClock> clock_ = std::make_shared<fnd::ManualClock>();
  test_support::ScratchFolder tmp_{"audio_player"};
};

}  // namespace

TEST_F(AudioPlayerTest, DecodesTheVoicePromptAndPlaysForItsLength) {
  std::string error;
  auto player = media::AudioPlayer::createWithContentsOfFile(voicePrompt("en"), &error, clock_);
  ASSERT_TRUE(player) << error;
  EXPECT_GT(player->duration(), 1.0);
  EXPECT_LT(player->duration(), 10.0);
  EXPECT_EQ(player->sampleRate(), 22050);
  EXPECT_EQ(player->numberOfChannels(), 1);
  EXPECT_FALSE(player->isPlaying());

  ASSERT_TRUE(player->play());
  EXPECT_TRUE(player->isPlaying());
  // Half the duration later, the player is still playing and currentTime equals the elapsed clock
  // time to within 1e-9.
  clock_->advance(player->duration() / 2);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), player->duration() / 2, 1e-9);
  // A further whole duration runs past the end, so playback stops by itself and the position
  // returns to 0.
  clock_->advance(player->duration());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->currentTime(), 0.0);
}

TEST_F(AudioPlayerTest, PauseKeepsThePositionStopRewinds) {
  auto player = media::AudioPlayer::createWithContentsOfFile(voicePrompt("fr"), nullptr, clock_);
  ASSERT_TRUE(player);
  player->play();
  clock_->advance(0.5);
  player->pause();
  // While paused, clock time does not move the position.
  clock_->advance(100);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), 0.5, 1e-9);

  player->play();
  // Playback resumes from 0.5 and is advanced to 10 ms short of the end, so the player is still
  // playing when stop is called.
  clock_->advance(player->duration() - 0.5 - 0.01);
  EXPECT_TRUE(player->isPlaying());
  player->stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->currentTime(), 0.0);

  // Seeking past the end clamps the position to the duration.
  player->setCurrentTime(player->duration() + 5);
  EXPECT_EQ(player->currentTime(), player->duration());
}

TEST_F(AudioPlayerTest, KeepsItsVolumeWithinRange) {
  auto player = media::AudioPlayer::createWithContentsOfFile(voicePrompt("es"), nullptr, clock_);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->volume(), 1.0f);
  player->setVolume(0.25f);
  player->play();
  EXPECT_EQ(player->volume(), 0.25f);
  // Out-of-range volumes are clamped to 0..1 rather than refused, and a volume set before play
  // survives play.
  player->setVolume(3.0f);
  EXPECT_EQ(player->volume(), 1.0f);
  player->setVolume(-1.0f);
  EXPECT_EQ(player->volume(), 0.0f);
}

TEST_F(AudioPlayerTest, RefusesWhatIsNotMp3Audio) {
  // The fixed seed makes the noise file identical on every run.
  std::mt19937 random(7);
  std::string noise(20000, '\0');
  for (auto& byte : noise) {
    byte = static_cast<char>(random() & 0xFF);
  }
  std::string truncatedHeaderOnly = "ID3\x04\x00\x00\x00\x00\x00\x0a" + std::string(10, '\0');
  const std::filesystem::path cases[] = {
      tmp_ / "missing.mp3",
      tmp_.path(),  // a directory
      writeFile("empty.mp3", ""),
      writeFile("text.mp3", "this is not a sound"),
      writeFile("noise.mp3", noise),
      writeFile("tag_only.mp3", truncatedHeaderOnly),
  };
  // Every case must yield a null player and a non-empty error, whether the path is missing, a
  // directory, empty or holds the wrong bytes.
  for (const auto& path : cases) {
    std::string error;
    EXPECT_EQ(media::AudioPlayer::createWithContentsOfFile(path, &error, clock_), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

TEST_F(AudioPlayerTest, TruncatedFilePlaysWhatItHolds) {
  // The whole prompt is read into memory so that its first half can be written as a separate file.
  std::string bytes(std::filesystem::file_size(voicePrompt("en")), '\0');
  std::ifstream(voicePrompt("en"), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_GT(bytes.size(), 1000u);
  auto whole = media::AudioPlayer::createWithContentsOfFile(voicePrompt("en"), nullptr, clock_);
  auto half = media::AudioPlayer::createWithContentsOfFile(writeFile("half.mp3", bytes.substr(0, bytes.size() / 2)),
                                                           nullptr, clock_);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(half);
  // The truncated copy still opens, and its duration must fall below three quarters of the whole,
  // so the player reports only the audio the bytes hold.
  EXPECT_LT(half->duration(), whole->duration() * 0.75);
}
