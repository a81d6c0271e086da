#error "QtGui is not allowed in this library: it links Qt Core only"
