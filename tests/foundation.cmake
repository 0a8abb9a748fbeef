hc_test(test_gdi SOURCES test_gdi.cpp LIBS hc_gdi LABELS "threads")
hc_test(test_fourier SOURCES test_fourier.cpp LIBS hc_fourier LABELS "threads")
hc_test(test_picture SOURCES test_picture.cpp LIBS hc_picture hc_assets)
