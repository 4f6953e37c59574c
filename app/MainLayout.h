#pragma once
// The main window's layout routine as numbers: u = height of the client
// panel / 8; two columns of 3u over five rows of u.
namespace velisto {

struct MainLayout {
    double u = 0;            // height of one button row
    double columnHeight = 0; // Panel1 and Panel2: 3u
    double previewHeight = 0; // Panel4: 2u
    int columnWidth = 0;     // Panel1 and Panel2: Round(window width / 2)
    double thumbnailSide = 0; // the smaller of Panel4's width and height
};

MainLayout computeMainLayout(double panel3Height, int windowWidth);

} // namespace velisto
