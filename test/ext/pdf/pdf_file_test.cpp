#include "pdf_fixture.h"
TEST_F(PdfTest, Placeholder) {}
