// picture_description.h - what a plot's picture says about itself: a title
// and a description for viewers, screen readers and searches, beside what
// it draws.
#pragma once

#include <string>

struct PlotRequest;

// The plot's title, or the name of its kind when it has none.
std::string picture_title(const PlotRequest& request);
// The kind of plot and the variables it shows, as a sentence.
std::string picture_description(const PlotRequest& request);
