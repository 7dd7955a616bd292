// What the program and its window module agree on: the module's file name
// and the one function it exports.
#pragma once

// Opens the main window with the program's arguments (Qt takes its own
// options out of them) and runs until the window closes; returns the exit
// status. argc lives as long as the call, as Qt needs. The module exports
// this one name; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) int QuillbeckWindowMain(int* argc, char** argv);

inline constexpr const char* kWindowEntryName = "QuillbeckWindowMain";
