// draw_plots.h - drawing the plot requests.
#pragma once

// Draws every request, or with `everyIterationOnly` only those that ask to
// be drawn after every iteration.
void draw_plots(bool everyIterationOnly);

// The plots as at the start of a run: fonts not loaded, no plot drawn yet,
// so the run's picture files are numbered from 1.
void reset_plots();
