// draw_plots.cpp - drawing the plot requests in statement order.
#include "plot/draw_plots.h"

#include <memory>

#include "base/run_settings.h"
#include "plot/plot_kinds.h"
#include "base/plot_request.h"
#include "report/final_results.h"

// Passes each selected request of the run to the drawing function of its kind.
void draw_plots(bool everyIterationOnly) {
  for (const std::unique_ptr<PlotRequest>& entry : runSettings.plotRequests) {
    const PlotRequest& request = *entry;
    if (everyIterationOnly && !request.everyIteration) continue;
    switch (request.kind) {
      case PK_PLOT: draw_function_plot(request); break;
      case PK_RPLOT: draw_residual_plot(request); break;
      case PK_NPLOT:
        // The one kind whose drawing returns a result: it is kept with its valid flag, and a later
        // normal plot overwrites it.
        normalCorrelation = draw_normal_plot(request);
        normalCorrelationValid = true;
        break;
      case PK_SPLOT: draw_scatter_plot(request); break;
    }
  }
}
