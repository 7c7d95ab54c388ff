// The program's own sine and cosine, computed in plain IEEE double arithmetic (integer argument
// reduction, then a polynomial; no C library call, no fused multiply-add), so that every
// platform gets the same bits for the same argument. The C libraries' sin and cos (and sinf
// and cosf) round a few arguments in a hundred differently in the last place, and where such a
// value decides a pixel, one platform draws another picture than the next.
//
// Accuracy: within one unit in the last place of the true value for every finite argument
// (the reduction is exact to about 2^-120 for any double, however large). Infinities and NaN
// give NaN; sin keeps the sign of zero.
#pragma once

double TRIG_Sin(double x);
double TRIG_Cos(double x);

// Single precision: the double result rounded to float.
float TRIG_Sinf(float x);
float TRIG_Cosf(float x);
