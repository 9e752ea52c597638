/*
 * Gives the contacts tests their own name for VX_QT_TEST.
 */
#pragma once
#include "support/qt_test_registry.h"
#define VX_CONTACTS_TEST(Class) VX_QT_TEST(Class)
