#pragma once

// Initialises libmosquitto once for the whole process (its init is not thread
// safe, so every user goes through here first) and cleans it up at exit.
void EnsureMosquittoLibrary();
