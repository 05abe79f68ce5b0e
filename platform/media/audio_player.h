#pragma once

// A player for a short sound file, as the component's voice prompt needs it: it decodes the whole
// MP3 file up front (so a broken file is refused at creation and the length is known), and then
// "plays" on the injectable clock: it reports playing from play() until the sound's length has
// passed, then stops by itself. No sound device is touched; the volume is kept for whoever mixes.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace fnd {
class Clock;
}

namespace media {

class AudioPlayer {
 public:
  // nullptr, with a message in *error when asked, when the file cannot be read or holds no
  // decodable MP3 audio. The clock defaults to the process-wide one at the time of the call.
  static std::shared_ptr<AudioPlayer> createWithContentsOfFile(const std::filesystem::path& file,
                                                               std::string* error = nullptr,
                                                               std::shared_ptr<fnd::Clock> clock = nullptr);

  // Starts at the current position (from the start after stop() or after the end was reached).
  // Returns false only when the sound has no length to play.
  bool play();
  // Halts and keeps the position.
  void pause();
  // Halts and rewinds to the start.
  void stop();
  bool isPlaying() const;

  // Seconds.
  double duration() const { return duration_; }
  double currentTime() const;
  // Moves the position (clamped to the sound), whether playing or not.
  void setCurrentTime(double seconds);

  // 0.0 to 1.0; values outside are clamped.
  float volume() const;
  void setVolume(float volume);

  const std::filesystem::path& url() const { return file_; }
  long sampleRate() const { return sampleRate_; }
  int numberOfChannels() const { return channels_; }

  AudioPlayer(std::filesystem::path file, double duration, long sampleRate, int channels,
              std::shared_ptr<fnd::Clock> clock);

 private:
  // Position and play state as of the clock's current time; the caller holds the lock.
  void settleLocked() const;

  const std::filesystem::path file_;
  const double duration_;
  const long sampleRate_;
  const int channels_;
  const std::shared_ptr<fnd::Clock> clock_;

  mutable std::mutex mutex_;
  mutable bool playing_ = false;
  mutable double position_ = 0.0;       // seconds into the sound, as of positionStamp_
  mutable double positionStamp_ = 0.0;  // clock media time at which position_ held
  float volume_ = 1.0f;
};

}  // namespace media
