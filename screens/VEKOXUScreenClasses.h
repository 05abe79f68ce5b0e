#pragma once

// The replaceable screen classes: registers the component's default classes as class objects and
// makes the instance of a role from the class the host's configuration holds for it.
//
// Each role makes instances of one base type: the overlays (module types 3 and 4) make
// VEKOXUOverlayView, the pages (module types 1 and 2) make VEKOXUBaseViewController. A host class
// registers a factory of that base type with the default class (or one of its subclasses) as
// parent. When the class the configuration holds cannot be made (no factory, a factory of another
// type, a factory that gives nothing or throws) or does not descend from the role's default class,
// the default class is made instead and the reason is logged.

#include "trelis/VEKClassObject.h"
#include "trelis/VEKTrelisConfig.h"

#include <exception>
#include <memory>
#include <string>

class VEKOXUScreenClasses {
 public:
  // Registers the default classes this library provides; repeated calls change nothing.
  static void registerDefaultClasses();

  // An instance of the role's class, or of its default class when that one cannot be used;
  // nullptr only when the default class itself cannot be made (it is not registered yet).
  template <class Base>
  static std::shared_ptr<Base> instanceOfModule(long moduleType) {
    registerDefaultClasses();
    Choice choice = choose(moduleType);
    if (choice.chosen && choice.chosen != choice.fallback) {
      std::string reason = choice.refusal;
      if (reason.empty()) {
        std::string failure;
        if (auto made = tryCreate<Base>(*choice.chosen, failure)) {
          return made;
        }
        reason = failure;
      }
      logFallback(moduleType, *choice.chosen, choice.fallback, reason);
    }
    std::string ignored;
    return choice.fallback ? tryCreate<Base>(*choice.fallback, ignored) : nullptr;
  }

  // The same without the fallback, for a role where an instance of another class than the host
  // asked for would do the wrong thing: nullptr, and in `refusal` which class cannot be made and
  // why, when the configured class cannot be used. The default class when none is configured.
  template <class Base>
  static std::shared_ptr<Base> instanceOfModuleOrRefusal(long moduleType, std::string& refusal) {
    registerDefaultClasses();
    Choice choice = choose(moduleType);
    const auto& classObject = choice.chosen ? choice.chosen : choice.fallback;
    std::string reason = choice.refusal;
    std::shared_ptr<Base> made;
    if (classObject && reason.empty()) {
      made = tryCreate<Base>(*classObject, reason);
    }
    if (!made) {
      refusal = describeRefusal(moduleType, classObject, reason);
    }
    return made;
  }

 private:
  struct Choice {
    std::shared_ptr<VEKClassObject> chosen;    // the host configuration's class, if any
    std::shared_ptr<VEKClassObject> fallback;  // the role's default class
    std::string refusal;                       // why the chosen class may not be used, if so
  };
  static Choice choose(long moduleType);
  static std::string describeRefusal(long moduleType, const std::shared_ptr<VEKClassObject>& classObject,
                                     const std::string& reason);
  static void logFallback(long moduleType, const VEKClassObject& chosen,
                          const std::shared_ptr<VEKClassObject>& fallback, const std::string& reason);

  template <class Base>
  static std::shared_ptr<Base> tryCreate(const VEKClassObject& classObject, std::string& failure) {
    // A host factory is outside code: whatever it throws must not take the capture flow down.
    try {
      auto made = classObject.create<Base>();
      if (!made) {
        failure = classObject.isRegistered() ? "its factory made nothing of the role's type" : "it is not registered";
      }
      return made;
    } catch (const std::exception& error) {
      failure = std::string("its factory failed: ") + error.what();
    } catch (...) {
      failure = "its factory failed";
    }
    return nullptr;
  }
};
