// What the chart adapter draws besides the lines: the small image of a
// point mark in a series' shape and colour, and the few point labels that
// stand on the bottom axis.
#pragma once

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "platform/chart_series.h"

namespace app {

// A `size` x `size` image of the mark (transparent around it); a null
// image for MarkerShape::None.
QImage MarkerImage(platform::MarkerShape shape, const QColor& colour, int size);

using platform::AxisLabel;

// At most about `most` labels of `s` for the x range [xmin, xmax], at round
// steps of x so that a growing curve keeps the labels it already showed.
// Points without a label and repeats of the previous text are skipped.
std::vector<AxisLabel> PickAxisLabels(const platform::ChartSeries& s, double xmin, double xmax, int most);

}  // namespace app
