/*
 * Loads a short MP3 file and decodes all of it with mpg123 to learn its length, sample rate and
 * channels. It then simulates playback against a clock. Nothing advances on its own. Each method
 * that reads or changes position or play state first calls settleLocked. That call credits the
 * clock time since the previous call to the position while playing and stops at the end, so every
 * change starts from an up-to-date position.
 */
#include "platform/media/audio_player.h"

#include "platform/foundation/clock.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

namespace media {
namespace {

// Voice prompts are a few seconds long; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;

struct DecodedLength {
  double seconds = 0.0;
  long rate = 0;
  int channels = 0;
};

// A null pointer means the caller wants no message.
void setError(std::string* error, std::string message) {
  if (error) {
    *error = std::move(message);
  }
}

bool readFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    setError(error, "not a readable file: " + file.string());
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // Zero-length files, sizes that cannot be read, and files over 64 MiB are refused before any
  // reading.
  if (ec || size == 0 || size > kMaxFileBytes) {
    setError(error, "empty or oversized sound file: " + file.string());
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    setError(error, "cannot read " + file.string());
    return false;
  }
  return true;
}

// Decodes every frame to learn that the data is MP3 audio and how long it lasts.
bool decodeLength(const std::vector<unsigned char>& bytes, DecodedLength& out, std::string* error) {
  static std::once_flag initialised;
  // The library is initialised once per process, even with concurrent first calls.
  std::call_once(initialised, [] { mpg123_init(); });

  int status = MPG123_OK;
  std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> handle(mpg123_new(nullptr, &status), &mpg123_delete);
  if (!handle) {
    setError(error, std::string("sound decoder unavailable: ") + mpg123_plain_strerror(status));
    return false;
  }
  mpg123_handle* mh = handle.get();
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, bytes.data(), bytes.size()) != MPG123_OK) {
    setError(error, std::string("sound decoder refused the data: ") + mpg123_strerror(mh));
    return false;
  }

  std::vector<unsigned char> pcm(64 * 1024);
  std::uint64_t pcmBytes = 0;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  for (;;) {
    std::size_t done = 0;
    status = mpg123_read(mh, pcm.data(), pcm.size(), &done);
    // Bytes are counted before the status is checked, so output returned alongside a format change
    // is still counted.
    pcmBytes += done;
    if (status == MPG123_NEW_FORMAT) {
      mpg123_getformat(mh, &rate, &channels, &encoding);
      continue;
    }
    if (status == MPG123_OK) {
      continue;
    }
    if (status == MPG123_NEED_MORE || status == MPG123_DONE) {
      break;  // every byte has been fed, so "need more" is the end of the data
    }
    setError(error, std::string("not valid MP3 audio: ") + mpg123_strerror(mh));
    return false;
  }
  // If no format was ever reported, encoding stays 0 and the data counts as holding no audio.
  const int sampleBytes = encoding ? mpg123_encsize(encoding) : 0;
  if (rate <= 0 || channels <= 0 || sampleBytes <= 0 || pcmBytes == 0) {
    setError(error, "no MP3 audio in the data");
    return false;
  }
  // Length is PCM frames over rate: 44100 Hz stereo 16-bit is 4 bytes a frame, so 352800 bytes
  // make 88200 frames, or 2 seconds.
  const std::uint64_t frames = pcmBytes / (static_cast<std::uint64_t>(channels) * static_cast<unsigned>(sampleBytes));
  out.seconds = static_cast<double>(frames) / static_cast<double>(rate);
  out.rate = rate;
  out.channels = channels;
  return out.seconds > 0.0;
}

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::filesystem::path& file,
                                                                   std::string* error,
                                                                   std::shared_ptr<fnd::Clock> clock) {
  std::vector<unsigned char> bytes;
  DecodedLength length;
  // Decoding runs only when reading succeeded, so *error holds the first failure.
  if (!readFile(file, bytes, error) || !decodeLength(bytes, length, error)) {
    return nullptr;
  }
  return std::make_shared<AudioPlayer>(file, length.seconds, length.rate, length.channels,
                                       clock ? std::move(clock) : fnd::currentClock());
}

AudioPlayer::AudioPlayer(std::filesystem::path file, double duration, long sampleRate, int channels,
                         std::shared_ptr<fnd::Clock> clock)
    : file_(std::move(file)),
      duration_(duration),
      sampleRate_(sampleRate),
      channels_(channels),
      clock_(std::move(clock)) {}

void AudioPlayer::settleLocked() const {
  const double now = clock_->mediaTime();
  if (playing_) {
    // Time since the last stamp is credited only while playing, and never negatively. With a
    // 3-second sound played at clock 10, a query at 11.5 gives 1.5; one at 14 adds 2.5, reaches 4,
    // stops and rewinds to 0.
    position_ += std::max(0.0, now - positionStamp_);
    if (position_ >= duration_) {
      // Reached the end: stopped by itself, rewound like a finished player.
      playing_ = false;
      position_ = 0.0;
    }
  }
  // The stamp moves on every call, so time spent paused or stopped is never credited later.
  positionStamp_ = now;
}

bool AudioPlayer::play() {
  std::lock_guard lock(mutex_);
  settleLocked();
  // A sound without a positive length never enters the playing state.
  if (duration_ <= 0.0) {
    return false;
  }
  playing_ = true;
  return true;
}

void AudioPlayer::pause() {
  std::lock_guard lock(mutex_);
  settleLocked();
  playing_ = false;
}

void AudioPlayer::stop() {
  std::lock_guard lock(mutex_);
  settleLocked();
  playing_ = false;
  position_ = 0.0;
}

bool AudioPlayer::isPlaying() const {
  std::lock_guard lock(mutex_);
  settleLocked();
  return playing_;
}

double AudioPlayer::currentTime() const {
  std::lock_guard lock(mutex_);
  settleLocked();
  return position_;
}

void AudioPlayer::setCurrentTime(double seconds) {
  std::lock_guard lock(mutex_);
  settleLocked();
  // Seeking to the full duration while playing makes the next settle stop and rewind to 0.
  position_ = std::clamp(seconds, 0.0, duration_);
}

float AudioPlayer::volume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}

void AudioPlayer::setVolume(float volume) {
  std::lock_guard lock(mutex_);
  // NaN would pass through std::clamp unchanged, so it is mapped to silence first.
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace media
