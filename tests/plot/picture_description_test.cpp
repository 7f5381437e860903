// picture_description_test.cpp - the title and the description each kind of
// plot gives its picture.
#include "plot/picture_description.h"

#include <gtest/gtest.h>

#include <string>

#include "base/plot_request.h"
#include "lang/symbols.h"

namespace {

// Each case fills a fresh request and compares both strings whole, so wording, punctuation and the
// case of variable names all count.
TEST(PictureDescription, NamesTheKindAndItsVariables) {
  Symbol dose, effect, time, predicted;
  dose.name = "dose";
  effect.name = "Effect";
  time.name = "t";
  predicted.name = "Predicted";
  // A null pointer stands for a variable the request does not give, such as y in the residual
  // plot, whose description says "the residuals" instead of a name.
  struct Case {
    PlotKind kind;
    Symbol *x, *y, *x2, *y2;
    bool residuals;
    const char* title;
    const char* pictureTitle;
    const char* description;
  } cases[] = {
      {PK_PLOT, &dose, &effect, nullptr, nullptr, false, "Dose response", "Dose response",
       "Function plot: the fitted curve of Effect against dose, with the observations."},
      {PK_PLOT, &dose, &effect, nullptr, nullptr, true, "", "Function plot",
       "Function plot: the fitted curve of Effect against dose, with the observations and a line from each to "
       "the curve."},
      {PK_SPLOT, &time, &effect, nullptr, nullptr, false, "", "Scatter plot", "Scatter plot of Effect against t."},
      {PK_SPLOT, &time, &effect, &time, &predicted, false, "Fit", "Fit",
       "Scatter plot of Effect against t, and of Predicted against t."},
      // A second series needs both of its variables.
      {PK_SPLOT, &time, &effect, nullptr, &predicted, false, "", "Scatter plot", "Scatter plot of Effect against t."},
      {PK_RPLOT, &time, nullptr, nullptr, nullptr, false, "Plot of Residuals", "Plot of Residuals",
       "Residual plot: the residuals against t."},
      {PK_NPLOT, nullptr, nullptr, nullptr, nullptr, false, "", "Normal probability plot",
       "Normal probability plot: the sorted residuals against those expected of a normal distribution."},
  };
  // A title in the request is used as it is, and an empty one falls back on the name of the kind:
  // "Fit" stays "Fit", while "" for a scatter plot gives "Scatter plot".
  for (const Case& c : cases) {
    PlotRequest request;
    request.kind = c.kind;
    // The request holds pointers to the symbols declared above, which therefore have to outlive
    // it.
    request.xVar = c.x, request.yVar = c.y, request.xVar2 = c.x2, request.yVar2 = c.y2;
    request.showResiduals = c.residuals;
    request.title = c.title;
    EXPECT_EQ(picture_title(request), c.pictureTitle);
    // The description depends on kind, variables and the residuals flag but not on the title, so
    // "Dose response" does not appear in it.
    EXPECT_EQ(picture_description(request), c.description);
  }
}

}  // namespace
