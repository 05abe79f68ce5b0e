/*
 * Checks a soak's uploads against the store's rules as the events arrive, keeping one Session per
 * marker with a PerKind count each for pictures and log. sent and logSent check sends, sendEnded
 * closes them, and taken records acceptance and spends the cover that unknownToTheStore leaves.
 * Broken rules pile up in failures_ as text; summary accounts for every session at the end.
 */
#include "tests/service/upload_ledger.h"

namespace store_soak {

const char* nameOf(Upload kind) { return kind == Upload::log ? "log" : "pictures"; }

namespace {

const char* nameOf(PicturesReply reply) {
  return reply == PicturesReply::filed ? "filed" : reply == PicturesReply::refused ? "refused" : "unanswered";
}

}  // namespace

void UploadLedger::addSession(const std::string& marker, bool withPictures) {
  sessions_[marker].withPictures = withPictures;
}

// An unknown marker is recorded as a failure, then added blank so the caller still gets a
// reference; later calls on it pass.
UploadLedger::Session& UploadLedger::session(const std::string& marker, const std::string& where) {
  const auto found = sessions_.find(marker);
  if (found != sessions_.end()) return found->second;
  fail(where + ": an upload of no session the soak made (\"" + marker + "\")");
  return sessions_[marker];
}

void UploadLedger::sent(const std::string& marker, Upload kind, const std::string& where) {
  PerKind& state = session(marker, where).of(kind);
  const std::string what = std::string(nameOf(kind)) + " of " + marker;
  // Only checks here: the cover is spent by taken, and inFlight rises even after a failure so
  // sendEnded still balances it.
  if (state.inFlight > 0) {
    fail(where + ": " + what + " sent again while its first send is in flight");
  } else if (state.taken > 0 && !state.cover) {
    fail(where + ": " + what + " sent again, though the service took it (" + state.lastTaken +
         ") and nothing since could have kept the store from knowing");
  }
  ++state.inFlight;
}

void UploadLedger::logSent(const std::string& marker, const std::optional<std::string>& pictureFileId,
                           const std::string& where) {
  const Session& state = session(marker, where);
  const std::string what = where + ": log of " + marker + " sent ";
  const std::string carried =
      pictureFileId ? "with the picture file id \"" + *pictureFileId + "\"" : "without a picture file id";
  // Cases in order: no pictures or no reply yet; filed, where the ids must match and a missing id
  // never does; refused or unanswered, where no id may ride along; unanswered, final only after as
  // many unanswered replies as the tries. Example: with 3 tries, a log sent without pictures after
  // 2 unanswered replies fails, after 3 it passes.
  if (!state.withPictures || !state.picturesReply) {
    if (state.withPictures) fail(what + "before the store heard the last word on its pictures");
    if (pictureFileId) fail(what + carried + ", though no pictures of it were filed");
  } else if (*state.picturesReply == PicturesReply::filed) {
    if (pictureFileId != state.pictureFileId) {
      fail(what + carried + ", though its pictures were filed as \"" + state.pictureFileId + "\"");
    }
  } else if (pictureFileId) {
    fail(what + carried + ", though the last word on its pictures was \"" + nameOf(*state.picturesReply) + "\"");
  } else if (*state.picturesReply == PicturesReply::none && state.unansweredPictureReplies < unansweredPictureTries_) {
    fail(what + "without its pictures after " + std::to_string(state.unansweredPictureReplies) +
         " unanswered picture uploads, before the store tried them " + std::to_string(unansweredPictureTries_) +
         " times");
  }
  sent(marker, Upload::log, where);
}

void UploadLedger::picturesReplyReached(const std::string& marker, PicturesReply reply, const std::string& fileId) {
  Session& state = session(marker, "a pictures reply");
  state.picturesReply = reply;
  state.pictureFileId = fileId;
  // The last reply and its id overwrite the earlier ones, but this count never falls, even after a
  // filed reply.
  if (reply == PicturesReply::none) ++state.unansweredPictureReplies;
}

void UploadLedger::sendEnded(const std::string& marker, Upload kind) {
  PerKind& state = session(marker, "a send ended").of(kind);
  // Floored at zero, so an end with nothing in flight leaves the count at zero.
  if (state.inFlight > 0) --state.inFlight;
}

void UploadLedger::taken(const std::string& marker, Upload kind, const std::string& where) {
  PerKind& state = session(marker, where).of(kind);
  const std::string kindName = nameOf(kind);
  if (state.taken > 0) {
    // A repeat is allowed only with a cover, and is counted under kind and cover, e.g. "log again
    // after reply lost".
    if (state.cover) {
      ++repeatsCovered_[kindName + " again after " + *state.cover];
    } else {
      fail(where + ": " + kindName + " of " + marker + " taken again, though the service took it (" + state.lastTaken +
           ") and nothing since could have kept the store from knowing");
    }
  }
  ++state.taken;
  state.lastTaken = where;
  // Every take spends the cover, the first take too, so a cover noted before a take never excuses
  // a repeat after it.
  state.cover.reset();
}

void UploadLedger::unknownToTheStore(const std::string& marker, Upload kind, const std::string& why) {
  PerKind& state = session(marker, why).of(kind);
  // Only the first reason since the last take is kept; further unknowns still cover just one
  // repeat.
  if (!state.cover) state.cover = why;
}

int UploadLedger::timesTaken(const std::string& marker, Upload kind) const {
  const auto found = sessions_.find(marker);
  // Bypasses session(), so an unknown marker gives 0 without a failure.
  return found == sessions_.end() ? 0 : found->second.of(kind).taken;
}

void UploadLedger::removeUntaken(const std::string& marker, const std::string& because) {
  Session& state = session(marker, "a removal");
  if (state.removedBecause.empty()) state.removedBecause = because;
}

std::vector<std::string> UploadLedger::sessions() const {
  std::vector<std::string> markers;
  for (const auto& [marker, unused] : sessions_) markers.push_back(marker);
  return markers;
}

std::string UploadLedger::summary() {
  std::map<std::string, std::size_t> outcomes;
  std::map<std::string, std::size_t> pictures;
  for (const auto& [marker, state] : sessions_) {
    if (state.log.inFlight > 0 || state.pictures.inFlight > 0) {
      fail(marker + ": still in flight at the end");
    }
    if (state.withPictures && state.log.taken > 0 && state.picturesReply) {
      ++pictures[std::string("log after pictures ") + nameOf(*state.picturesReply)];
    }
    // A taken log outranks a removal; a session with neither is lost.
    if (state.log.taken > 0) {
      ++outcomes[state.log.taken == 1 ? "log taken once" : "log taken again"];
    } else if (!state.removedBecause.empty()) {
      ++outcomes["removed: " + state.removedBecause];
    } else {
      fail(marker + ": lost (never taken, and removed for no stated reason)");
    }
  }
  std::string line;
  // Joined in this order, each table sorted by key, e.g. "log taken once: 5; log after pictures
  // filed: 3".
  for (const auto* table : {&outcomes, &pictures, &repeatsCovered_}) {
    for (const auto& [what, count] : *table) {
      line += (line.empty() ? "" : "; ") + what + ": " + std::to_string(count);
    }
  }
  return line;
}

}  // namespace store_soak
