#pragma once

// The store soak's account of every session's uploads, kept apart from the store: each send of a
// log or of its pictures, each time the service took one, and each thing that happened which the
// store could not know of (a reply lost on the way, a delete or rewrite that failed after the
// service took it, a process that ended before the reply reached it).
//
// The rules it holds the store to, per session and per kind (pictures, log):
//  - no second send while the first is in flight;
//  - once the service took it, a send again, or a take again, needs one thing the store could
//    not know of that happened after the last take; the next take spends it, so each such thing
//    covers one repeat and no more, and nothing from before a take covers a repeat after it.
// And per session with pictures: its log goes up only once the store has heard the pictures'
// final word, and says what that was. The last reply that reached the store rules: filed under
// an id (the log carries it), refused (the log carries none), or no answer, which is final only
// once the store has waited in vain as often as it tries.
// Not thread-safe: the soak calls it under its own lock.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace store_soak {

enum class Upload { pictures, log };

const char* nameOf(Upload kind);

// What a reply to a pictures upload told the store: the service filed them under an id, refused
// them (an answer without an id), or nothing (no answer came).
enum class PicturesReply { filed, refused, none };

class UploadLedger {
 public:
  // `unansweredPictureTries`: how many picture uploads without an answer the store makes before
  // it sends the log without them.
  explicit UploadLedger(int unansweredPictureTries) : unansweredPictureTries_(unansweredPictureTries) {}

  // Every session is added before anything of it can be sent.
  void addSession(const std::string& marker, bool withPictures);
  bool knows(const std::string& marker) const { return sessions_.count(marker) != 0; }

  // The store handed an upload to the transport; `where` says when, for the failure text.
  void sent(const std::string& marker, Upload kind, const std::string& where);
  // The store handed the log to the transport, with the pictures' file id it carries, if any.
  void logSent(const std::string& marker, const std::optional<std::string>& pictureFileId, const std::string& where);
  // Its reply reached the store, or the process that sent it ended.
  void sendEnded(const std::string& marker, Upload kind);
  // A reply to the pictures reached the store (before the store acts on it); `fileId` for `filed`.
  void picturesReplyReached(const std::string& marker, PicturesReply reply, const std::string& fileId = {});
  // The service took it: filed the pictures, or accepted the log.
  void taken(const std::string& marker, Upload kind, const std::string& where);
  // Something the store could not know of: the next take of this kind may be a repeat.
  void unknownToTheStore(const std::string& marker, Upload kind, const std::string& why);

  int timesTaken(const std::string& marker, Upload kind) const;
  // An untaken log's file went for a stated reason ("age", "cap"), or the process ended before
  // the log was ever written.
  void removeUntaken(const std::string& marker, const std::string& because);
  void markSeenOnDisk(const std::string& marker) { sessions_.at(marker).seenOnDisk = true; }
  bool seenOnDisk(const std::string& marker) const { return sessions_.at(marker).seenOnDisk; }
  const std::string& removedBecause(const std::string& marker) const { return sessions_.at(marker).removedBecause; }
  std::vector<std::string> sessions() const;

  // Called from wherever the soak finds a broken rule of its own (a file it cannot explain).
  void fail(const std::string& text) { failures_.push_back(text); }
  const std::vector<std::string>& failures() const { return failures_; }

  // Every session accounted for: its log taken, or removed for a stated reason; then how many
  // repeats each kind of unknown covered. One line.
  std::string summary();

 private:
  struct PerKind {
    int inFlight = 0;
    int taken = 0;
    std::string lastTaken;  // when, for the failure text
    // What the store could not know of, since the last take; the next take spends it.
    std::optional<std::string> cover;
  };
  struct Session {
    PerKind pictures;
    PerKind log;
    bool withPictures = false;
    // The last reply to the pictures that reached the store, and the id they were filed under.
    std::optional<PicturesReply> picturesReply;
    std::string pictureFileId;
    int unansweredPictureReplies = 0;
    bool seenOnDisk = false;
    std::string removedBecause;
    PerKind& of(Upload kind) { return kind == Upload::log ? log : pictures; }
    const PerKind& of(Upload kind) const { return kind == Upload::log ? log : pictures; }
  };

  Session& session(const std::string& marker, const std::string& where);

  const int unansweredPictureTries_;
  std::map<std::string, Session> sessions_;
  // Repeats the service took, by kind and by what covered them.
  std::map<std::string, std::size_t> repeatsCovered_;
  std::vector<std::string> failures_;
};

}  // namespace store_soak
