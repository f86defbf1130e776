#pragma once

#include <cstddef>
#include <cstdint>

// The loaders read fixed file names in the working directory, so each fuzz
// target moves once into a private temporary folder and writes every input to
// the file its loader reads.

// Creates the private folder and makes it the working directory; aborts when
// that fails, since a fuzz run must not write into the caller's folder.
// Called from LLVMFuzzerInitialize with its arguments, before libFuzzer reads
// them: corpus folders given as relative paths are made absolute, and crash
// artifacts go to the caller's folder unless -artifact_prefix says otherwise,
// so both still mean what the caller meant after the change of folder.
void EnterFuzzWorkFolder(int* argc, char*** argv);

// Replaces `name` in the working directory with the input bytes; aborts on
// failure, since the loader would then see a stale input.
void WriteFuzzInput(const char* name, const uint8_t* data, std::size_t size);
