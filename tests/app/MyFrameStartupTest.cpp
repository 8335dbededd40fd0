#include <gtest/gtest.h>

#include "MyApp.h"
#include "MyFrame.h"

TEST(MyFrameStartup, ShowsTitle)
{
    MyFrame* frame = MyApp::StartMainFrame();
    EXPECT_EQ(frame->GetTitle(), "Quillaby");
    frame->Destroy();
}
