# The component's public surface: every header a host may include, by the path it includes it by.
# The in-tree `trelis` target and the installed package offer exactly these; every other header
# stays private to its folder library and is not installed. A public header includes only public
# headers: tests/include compiles them all against this list alone.
#
# "trelis/<Name>.h" lives in include/trelis/, every other path under the project root.
#
# Run as a script (cmake -P cmake/PublicHeaders.cmake) it prints the list, one header a line.
set(TRELIS_PUBLIC_HEADERS
  # The entry class, the configurations, the result, the host protocols and the camera component.
  trelis/VEKClassObject.h
  trelis/VEKOXUCameraWrapperView.h
  trelis/VEKOXUCameraWrapperViewPhotoConfig.h
  trelis/VEKOXUCameraWrapperViewPhotoModeDelegate.h
  trelis/VEKOXUCameraWrapperViewScanConfig.h
  trelis/VEKOXUCameraWrapperViewScanModeDelegate.h
  trelis/VEKOXUDetectionDelegate.h
  trelis/VEKOXUReqConfig.h
  trelis/VEKOXUTakePhotoTipViewDataSource.h
  trelis/VEKOXUTipViewDataSource.h
  trelis/VEKTrelisConfig.h
  trelis/VEKTrelisDelegate.h
  trelis/VEKTrelisResult.h
  trelis/VEKTrelisSDK.h
  trelis/VEKTrelisUIConfig.h
  # The pages and the overlay a host may subclass and register by module type.
  screens/VEKOXUBaseViewController.h
  screens/VEKOXUOverlayView.h
  screens/VEKOXUPreviewImgController.h
  screens/VEKOXUScanController.h
  # The platform those are written against.
  platform/foundation/error.h
  platform/graphics/attributed_text.h
  platform/graphics/bitmap_context.h
  platform/graphics/color.h
  platform/graphics/font.h
  platform/graphics/geometry.h
  platform/graphics/image.h
  platform/graphics/path.h
  platform/graphics/pixel_buffer.h
  platform/graphics/result.h
  platform/graphics/text_layout.h
  platform/ui/animation.h
  platform/ui/image_view.h
  platform/ui/label.h
  platform/ui/layer.h
  platform/ui/layout_constraint.h
  platform/ui/navigation_controller.h
  platform/ui/orientation.h
  platform/ui/transition_coordinator.h
  platform/ui/view.h
  platform/ui/view_controller.h
  # What a Linux host sets up and drives: the clock and the main run loop, the sandbox, the
  # resources and the pictures it loads, where the component's log lines go, the screen, window and
  # device (its orientation), the rendering of a window, and the camera (the device with the scene
  # it films, and the camera permission).
  platform/foundation/bounded_read.h
  platform/foundation/bundle.h
  platform/foundation/clock.h
  platform/foundation/log.h
  platform/foundation/run_loop.h
  platform/foundation/sandbox.h
  platform/foundation/thread_annotations.h
  platform/graphics/image_file.h
  platform/graphics/yuv.h
  platform/media/camera_permission.h
  platform/media/camera_types.h
  platform/media/capture_device.h
  platform/media/frame_source.h
  platform/media/image_folder_source.h
  platform/media/sample_buffer.h
  platform/media/synthetic_scene.h
  platform/ui/device.h
  platform/ui/renderer.h
  platform/ui/screen.h
  platform/ui/window.h)

# The source file of a public header.
function(trelis_public_header_source header out)
  if(header MATCHES "^trelis/")
    set(${out} "${PROJECT_SOURCE_DIR}/include/${header}" PARENT_SCOPE)
  else()
    set(${out} "${PROJECT_SOURCE_DIR}/${header}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(header IN LISTS TRELIS_PUBLIC_HEADERS)
    message("${header}")
  endforeach()
endif()
