// Lifetimes over many changes: a label whose text changes 10,000 times, each
// text loading pictures from resources and files, keeps only the pictures of
// its current text. Under the sanitizer pass of make test, leak detection shows
// that everything loaded and dropped was freed.

#include "fake_pictures.h"
#include "vesket/control/vesket.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/stringlist.h"
#include "vesket/platform/wincontrol.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesket;

TEST(LifetimeTest, TenThousandTextChangesKeepOnlyTheCurrentPictures) {
  vesket::testing::TPictureServices pictures;
  pictures.Resources->Add("ONE", vesket::testing::GifOfSize(16, 16));
  pictures.Resources->Add("TWO", vesket::testing::GifOfSize(40, 20));
  TWinControl form;
  form.SetBounds(0, 0, 400, 300);
  TVesket label(&form);
  label.SetParent(&form);
  label.SetBounds(0, 0, 300, 200);
  TRecordingHost host(label);

  const std::string file = std::string("file://") + VESKET_TEST_DATA + "/pattern.bmp";
  for (int i = 0; i < 10000; ++i) {
    label.HTMLText().Clear();
    EXPECT_EQ(label.PictureCache().Count(), 0) << "change " << i;
    label.HTMLText().Add("text " + std::to_string(i) + " <IMG src=\"res://ONE\"> <IMG src=\"res://TWO\">");
    if (i % 3 == 0)
      label.HTMLText().Add("<IMG src=\"" + file + "\"> <IMG src=\"file:///no/such/picture.bmp\">");
    host.Device.Trace.Clear();
    host.Paint();
    // Each distinct source is loaded once for the text, drawn where it loaded.
    ASSERT_EQ(label.PictureCache().Count(), i % 3 == 0 ? 4 : 2) << "change " << i;
  }
  label.HTMLText().Clear();
  EXPECT_EQ(label.PictureCache().Count(), 0);
  // Two resource pictures a text, and the file on every third.
  EXPECT_EQ(pictures.Decoder->Calls, 2 * 10000 + (10000 + 2) / 3);
}
