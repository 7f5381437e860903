// picture_description.cpp - the title and the description of a plot's
// picture.
#include "plot/picture_description.h"

#include "base/plot_request.h"
#include "lang/symbols.h"

namespace {

// Words a plot's picture from its request alone, without reading the observations. The plot engine
// hands both texts to the screen before the page begins. A variable that is not set appears as
// "?".
std::string name_of(const Symbol* variable) { return variable != nullptr ? variable->name : "?"; }

std::string kind_name(const PlotRequest& request) {
  switch (request.kind) {
    case PK_PLOT: return "Function plot";
    case PK_RPLOT: return "Residual plot";
    case PK_NPLOT: return "Normal probability plot";
    case PK_SPLOT: return "Scatter plot";
  }
  return "Plot";
}

}  // namespace

std::string picture_title(const PlotRequest& request) {
  // noTitle is not consulted, so a title left out of the drawing still names the picture.
  return request.title.empty() ? kind_name(request) : request.title;
}

std::string picture_description(const PlotRequest& request) {
  switch (request.kind) {
    case PK_PLOT: {
      std::string text = "Function plot: the fitted curve";
      if (request.yVar != nullptr) text += " of " + name_of(request.yVar);
      text += " against " + name_of(request.xVar);
      if (request.yVar != nullptr) text += ", with the observations";
      // With variables y and x this gives "Function plot: the fitted curve of y against x, with
      // the observations and a line from each to the curve."
      if (request.yVar != nullptr && request.showResiduals) text += " and a line from each to the curve";
      return text + ".";
    }
    case PK_SPLOT: {
      std::string text = "Scatter plot of " + name_of(request.yVar) + " against " + name_of(request.xVar);
      // The second pair counts only when both variables are set, the same test draw_scatter_plot
      // uses.
      if (request.xVar2 != nullptr && request.yVar2 != nullptr) {
        text += ", and of " + name_of(request.yVar2) + " against " + name_of(request.xVar2);
      }
      return text + ".";
    }
    case PK_RPLOT: return "Residual plot: the residuals against " + name_of(request.xVar) + ".";
    case PK_NPLOT:
      return "Normal probability plot: the sorted residuals against those expected of a normal distribution.";
  }
  return kind_name(request) + ".";
}
