/*
 * Backs the templates in VEKOXUScreenClasses.h. It registers the three default screen classes once
 * and, for a module type, picks both the class the host's configuration holds and the role's
 * default class. It also words the reasons a chosen class is set aside. choose runs before any
 * instance is made; logFallback and describeRefusal only turn its refusal, or a factory's failure,
 * into text.
 */
#include "screens/VEKOXUScreenClasses.h"

#include "screens/VEKOXUOverlayView.h"
#include "screens/VEKOXUPreviewImgController.h"
#include "screens/VEKOXUScanController.h"
#include "screens/VEKOXUScreenSettings.h"

#include "platform/foundation/log.h"

#include <mutex>

void VEKOXUScreenClasses::registerDefaultClasses() {
  // call_once runs the registration a single time even when several threads ask for an instance at
  // once, so repeated calls change nothing.
  static std::once_flag once;
  std::call_once(once, [] {
    VEKClassObject::registerClass<VEKOXUOverlayView>(VEKTrelisConfig::kOverlayViewClassName, "",
                                                     [] { return std::make_shared<VEKOXUOverlayView>(); });
    VEKClassObject::registerClass<VEKOXUBaseViewController>(VEKTrelisConfig::kScanControllerClassName, "",
                                                            [] { return std::make_shared<VEKOXUScanController>(); });
    VEKClassObject::registerClass<VEKOXUBaseViewController>(VEKTrelisConfig::kPreviewImgControllerClassName, "", [] {
      return std::make_shared<VEKOXUPreviewImgController>();
    });
  });
}

VEKOXUScreenClasses::Choice VEKOXUScreenClasses::choose(long moduleType) {
  Choice choice;
  const char* defaultName = VEKTrelisConfig::defaultClassNameOfModuleType(moduleType);
  // A module type without a default class name gives an empty Choice, with no chosen and no
  // fallback: instanceOfModule then returns nullptr, and instanceOfModuleOrRefusal reports that
  // there is no screen class.
  if (!defaultName) {
    return choice;
  }
  choice.fallback = VEKClassObject::named(defaultName);
  auto config = VEKOXUScreenSettings::hostConfig();
  // Without a host configuration, chosen stays null and the default class is the one used.
  choice.chosen = config ? config->classOfModuleType(moduleType) : nullptr;
  // The configuration refuses such classes when they are registered, but a class object can be
  // re-registered later with another parent, so the line is checked again when it is used.
  if (choice.chosen && !choice.chosen->isSubclassOfClass(choice.fallback)) {
    choice.refusal = std::string("it is not a subclass of ") + defaultName;
  }
  return choice;
}

void VEKOXUScreenClasses::logFallback(long moduleType, const VEKClassObject& chosen,
                                      const std::shared_ptr<VEKClassObject>& fallback, const std::string& reason) {
  fnd::log("screen class %s for module type %ld cannot be used (%s); using %s", chosen.name().c_str(), moduleType,
           reason.c_str(), fallback ? fallback->name().c_str() : "nothing");
}

std::string VEKOXUScreenClasses::describeRefusal(long moduleType, const std::shared_ptr<VEKClassObject>& classObject,
                                                 const std::string& reason) {
  // Reached only when there is neither a configured class object nor a default one.
  if (!classObject) {
    return "no screen class for module type " + std::to_string(moduleType);
  }
  return "screen class " + classObject->name() + " for module type " + std::to_string(moduleType) +
         " cannot be used: " + (reason.empty() ? "it is not registered" : reason);
}
