// Linked into every test program. Reports from inside the text and drawing libraries that are not faults of ours.
//
// Leaks: fontconfig, Pango and GLib build font caches once and keep them for the life of the
// process.
// Races and mutex misuse: those libraries are not built for the thread checker, so it cannot see
// their own locking (GLib's futex mutexes and per-thread slice caches, Cairo's atomic free pools,
// Pango's font-loading thread, which unlocks what another thread locked). Our code shares no
// Cairo or Pango object between threads; a race on our own data, with no frame in these
// libraries, is still reported. ncnn is not on this list: the thread-checked build links an ncnn
// built with the checker and without OpenMP, so every access through the engine is seen.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __tsan_default_suppressions();

// What was left out is not worth a table at every exit: a report still shows in full.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libfreetype.so\n";
}

extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libfontconfig.so\n"
         "race:libfontconfig.so\n"
         "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libpango-1.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libpangocairo-1.0.so\n"
         "race:libharfbuzz.so\n"
         "race:libcairo.so\n"
         "race:libpixman-1.so\n"
         "race:libfreetype.so\n"
         // The tests' fake service runs on Debian's compiled cpp-httplib, whose thread pool locks
         // with libstdc++ code built into that library without instrumentation.
         "race:libcpp-httplib.so\n"
         "called_from_lib:libcpp-httplib.so\n"
         // Debian's json11 is built without instrumentation: a document shared between threads
         // is freed inside it, where the reference count's ordering cannot be seen.
         "race:libjson11.so\n"
         "mutex:libpangoft2-1.0.so\n"
         "mutex:libfontconfig.so\n"
         "deadlock:libpangoft2-1.0.so\n"
         "deadlock:libfontconfig.so\n";
}
