// The 3D engine: math, camera and frustum, clipper, scan converter, texture slots, meshes and
// the draw list, Blob3D and Bezier surfaces.
#pragma once
#include "engine3d/bezier.h"
#include "engine3d/blob3d.h"
#include "engine3d/camera.h"
#include "engine3d/clipper.h"
#include "engine3d/math3d.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/texture.h"
