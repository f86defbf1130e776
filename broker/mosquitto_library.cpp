#include "broker/mosquitto_library.h"

#include <mosquitto.h>

void EnsureMosquittoLibrary() {
  // A function-local static is initialised exactly once even when several
  // threads get here together; its destructor runs at process exit. A worker
  // left inside a name look-up by Stop() may still be running then; the
  // process is ending, and the look-up touches nothing the clean-up frees.
  static const struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
  } library;
}
