// The test picture of the GL tests: a red unit sphere filling most of a size x size view,
// orthographic, on a dark blue background, lit by one white directional light from the
// viewer, diffuse only, so that a pixel at distance r (in sphere radii) from the centre has
// red intensity sqrt(1 - r^2). Draws into the current context.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

namespace ormex {

inline void DrawLitSphere(int size, int slices) {
    glViewport(0, 0, size, size);
    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.25, 1.25, -1.25, 1.25, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat dir[] = {0, 0, 1, 0}, white[] = {1, 1, 1, 1}, black[] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    const GLfloat red[] = {1, 0, 0, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glShadeModel(GL_SMOOTH);
    GLUquadric *q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    gluSphere(q, 1.0, slices, slices);
    gluDeleteQuadric(q);
    glFinish();
}

} // namespace ormex
