#include "broker/mosquitto_library.h"

#include <mosquitto.h>

void EnsureMosquittoLibrary() {
  // A function-local static is initialised exactly once even when several
  // threads get here together; its destructor runs at process exit.
  static const struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
  } library;
}
