#pragma once

// The host's door to the built-in capture flow. Class methods only; the component keeps what it is
// told process-wide, so the calls may come from anywhere in the host as long as they run on the
// main thread and in this order:
//
//   VEKTrelisSDK::configExtra(extra);                             // optional, before the next step
//   VEKTrelisSDK::configService(configJson, itemParamJson, false); // once per process
//   VEKTrelisSDK::initWithConfig(config);                         // once per capture
//   VEKTrelisSDK::bindUser("user-42");                            // optional, after initWithConfig
//   VEKTrelisSDK::startWithRootVC(hostViewController);            // once per capture
//   ...
//   VEKTrelisSDK::shutdown();                                     // before main() returns
//
// The flow is presented full screen over the host's view controller, which must be in a window
// and present nothing else. The capture's one VEKTrelisResult reaches the configuration's weak
// delegate (VEKTrelisConfig::setDelegate, protocol VEKTrelisDelegate) on the main thread, before
// the flow leaves the screen or after it has left, as the configuration's
// callbackAfterPageDismissed says. A start while the flow is on screen starts nothing and is not
// answered (a line in the log says so): the flow on screen delivers its own one result. A start
// that cannot run (no window, the host's view controller presenting something else, a capture page
// class that cannot be made) is answered with a result too, code VEKTrelisErrorCodeDeviceNotSupport
// and a message saying why; a start without a usable resource bundle (missing, unreadable, with a
// damaged model asset, or without the back or shutter image that the host's image override does
// not supply either: a page the user could not leave) with VEKTrelisErrorCodeModelError and a
// message naming the file. Either way nothing is presented.

#include <json11.hpp>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisDelegate.h"
#include "trelis/VEKTrelisResult.h"

// What the service configuration step answers: ok, or why nothing was changed.
struct VEKTrelisServiceConfigStatus {
  bool ok = false;
  // For a refused step: which document was wrong and how, in one line.
  std::string error;

  explicit operator bool() const { return ok; }
};

class VEKTrelisSDK {
 public:
  VEKTrelisSDK() = delete;

  // Stores the configuration (when not nullptr) and copies its region, card type, card side,
  // detection time-out and OCR flag for this capture; clears the bound user and the language
  // cache either way. The host keeps the same object: later changes to it are seen by the screens.
  static void initWithConfig(const std::shared_ptr<VEKTrelisConfig>& config);
  // The configuration stored last; nullptr before the first one.
  static std::shared_ptr<VEKTrelisConfig> sdkConfig();
  // The host's user id, written into the capture's event log; nullopt clears it.
  static void bindUser(const std::optional<std::string>& userId);
  // Extra settings for the service client (key to JSON value). "hostPrefix" rewrites the service
  // addresses, so this comes before configService to have any effect.
  static void configExtra(const json11::Json& extra);

  // The service configuration step: the configuration document and the item-parameter document,
  // each a JSON object as text, and whether the service runs on premise (every call then answered
  // on the device). The camera tuning values are taken from them at once. A document that is not
  // JSON, or not a JSON object, refuses the step and leaves the previous configuration in place.
  [[nodiscard]] static VEKTrelisServiceConfigStatus configService(const std::string& configDocument,
                                                                  const std::string& itemParam, bool onPremise);

  // Presents the capture flow over the host's view controller (see the top of this file).
  static void startWithRootVC(const std::shared_ptr<ui::ViewController>& rootVC);
  // Drops an orientation setting the host's window cannot show (a landscape setting in a
  // portrait-only window, or the other way round) back to following the device.
  static void checkSupportOriention(const std::shared_ptr<ui::ViewController>& rootVC);
  // The flow's navigation stack around a fresh capture page; nullptr when the configured capture
  // page class cannot be made (the reason goes to `refusal` when given).
  static std::shared_ptr<ui::NavigationController> createSDKNavigationController(std::string* refusal = nullptr);

  // "1.2.2".
  static std::string sdkVersion();

  // Ends the component's background work, so that none of its threads runs once main() returns.
  // A flow still on screen is taken down first, at once and the way a host removes it itself: no
  // result is delivered for it, and its session's event log is saved marked as forced closed.
  // Then it waits for the last capture's event log to be saved, ends uploads still under way
  // (their logs stay on the device and go up with a later capture), stops watching the network and
  // ends the component's threads. Call it on the main thread, after the last camera component a
  // host placed itself has stopped. The host's own window and view controllers may go before or
  // after the call, in any order: nothing of ours starts work when they do. A host that kept a
  // reference to the flow's own navigation controller or pages lets go of it before the call, so
  // that the pages go with the flow. The component may be used again afterwards.
  static void shutdown();
};
