// draw_plots.h - drawing the plot requests.
#pragma once

// Draws every request, or with `everyIterationOnly` only those that ask to
// be drawn after every iteration.
void draw_plots(bool everyIterationOnly);
