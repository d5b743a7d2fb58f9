#pragma once

#include <functional>

class TAppForm;

// The program from start to end: the named lock, the application object, the main window
// created and shown, the event loop. whenShown, if given, runs once the window is on
// screen (the shipped program opens the files it was given; the start-up benchmark measures).
int RunParlotext(int argc, char** argv, const std::function<void(TAppForm&)>& whenShown = {});
