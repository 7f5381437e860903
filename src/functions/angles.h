// angles.h - the angle unit of the model language.
//
// The trigonometric functions take their arguments, and the inverse ones
// give their results, in degrees unless ANGLETYPE = RADIANS
// (runSettings.angleDegrees).
#pragma once

constexpr double DEGREES_TO_RADIANS = 0.0174532925199433;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// An argument in the angle unit in radians, and a result in radians in the angle unit.
double angle_to_radians(double angle);
double radians_to_angle(double radians);

// The factors of those two conversions, which are their derivatives:
// pi/180 and 180/pi under DEGREES, 1 under RADIANS.
double radians_per_angle_unit();
double angle_units_per_radian();
