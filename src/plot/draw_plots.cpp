// draw_plots.cpp - drawing the plot requests.
#include "plot/draw_plots.h"

// The plot engine is not connected yet: requests are compiled and completed,
// and nothing is drawn.
void draw_plots(bool everyIterationOnly) { (void)everyIterationOnly; }
