/*
 * Keeps one class object per name for the whole run: named() creates the entry on its first use
 * and never removes it, so equal names always give the same object, registered or not. define()
 * later fills in that object's parent name and factory under the object's own mutex. superclass()
 * and isSubclassOfClass() walk the parents by looking each parent name up again in the table.
 */
#include "trelis/VEKClassObject.h"

#include <map>

namespace {

struct ClassTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<VEKClassObject>> byName;
};

ClassTable& classTable() {
  static ClassTable table;
  return table;
}

}  // namespace

std::shared_ptr<VEKClassObject> VEKClassObject::named(const std::string& name) {
  if (name.empty()) {
    return nullptr;
  }
  auto& table = classTable();
  std::lock_guard lock(table.mutex);
  // operator[] inserts an empty slot for a new name, which the next lines fill, so a lookup never
  // fails for a non-empty name.
  auto& slot = table.byName[name];
  if (!slot) {
    slot = std::make_shared<VEKClassObject>(name);
  }
  return slot;
}

// Defining a class again replaces its parent and factory.
void VEKClassObject::define(const std::string& parentName, std::any factory) {
  std::lock_guard lock(mutex_);
  registered_ = true;
  parentName_ = parentName;
  factory_ = std::move(factory);
}

bool VEKClassObject::isRegistered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::any VEKClassObject::factoryCopy() const {
  std::lock_guard lock(mutex_);
  return factory_;
}

std::shared_ptr<VEKClassObject> VEKClassObject::superclass() const {
  std::string parentName;
  {
    std::lock_guard lock(mutex_);
    parentName = parentName_;
  }
  // The lock is released before named() takes the table's mutex, so the two mutexes are never held
  // together. An empty parent name gives nullptr, which ends the walk in isSubclassOfClass.
  return named(parentName);
}

bool VEKClassObject::isSubclassOfClass(const VEKClassObject& other) const {
  // Bounded walk: a host that registers a cycle of parents gets NO rather than a hang.
  constexpr int kMaxDepth = 64;
  const VEKClassObject* current = this;
  std::shared_ptr<VEKClassObject> holder;
  for (int depth = 0; current && depth < kMaxDepth; ++depth) {
    // Objects are compared by identity, and the check comes before the first step up, so a class
    // counts as a subclass of itself.
    if (current == &other) {
      return true;
    }
    // holder keeps the parent alive while current points at it.
    holder = current->superclass();
    current = holder.get();
  }
  return false;
}
