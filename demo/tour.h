// A scripted walk through every feature of the showcase, driven by the same input a pointer
// and keyboard would send, with a numbered screenshot after each step.
#pragma once

#include <QString>

namespace glintrail::demo {

class TfrmShowcase;

// Runs the tour on a shown window, saving PNG files into dir; returns 0, or 1 after printing
// the step whose check failed.
int RunTour(TfrmShowcase& window, const QString& dir);

}  // namespace glintrail::demo
