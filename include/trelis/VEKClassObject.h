#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A run-time class object: a class known by name, with its parent's name and a factory, so that a
// host can put its own subclass in place of one of the replaceable screen classes.
//
// Class objects are interned by name: `named` hands out the one object for a name, whether or not
// its class has registered yet, so a configuration may refer to a screen class that registers itself
// later. A factory makes instances of a role's base type (the pages and overlays choose theirs);
// `create<Base>` answers nullptr when the factory makes another type or none is registered.
class VEKClassObject {
 public:
  // The one class object of that name (created unregistered on first mention); nullptr for an
  // empty name.
  static std::shared_ptr<VEKClassObject> named(const std::string& name);

  // Registers (or re-registers) a class: its parent's name (empty for a root class) and a factory
  // that makes instances as shared pointers to the role's base type.
  template <class Base>
  static std::shared_ptr<VEKClassObject> registerClass(const std::string& name, const std::string& parentName,
                                                       std::function<std::shared_ptr<Base>()> factory) {
    auto classObject = named(name);
    if (classObject) {
      classObject->define(parentName, std::any(std::move(factory)));
    }
    return classObject;
  }

  const std::string& name() const { return name_; }
  bool isRegistered() const;
  // Parent class object, nullptr for a root or not yet registered class.
  std::shared_ptr<VEKClassObject> superclass() const;

  // YES for the class itself and for every class whose chain of parents reaches `other`.
  bool isSubclassOfClass(const VEKClassObject& other) const;
  bool isSubclassOfClass(const std::shared_ptr<VEKClassObject>& other) const {
    return other && isSubclassOfClass(*other);
  }

  template <class Base>
  std::shared_ptr<Base> create() const {
    std::any factory = factoryCopy();
    if (auto* make = std::any_cast<std::function<std::shared_ptr<Base>()>>(&factory)) {
      return *make ? (*make)() : nullptr;
    }
    return nullptr;
  }

  explicit VEKClassObject(std::string name) : name_(std::move(name)) {}

 private:
  void define(const std::string& parentName, std::any factory);
  std::any factoryCopy() const;

  const std::string name_;
  mutable std::mutex mutex_;
  bool registered_ = false;
  std::string parentName_;
  std::any factory_;
};
