<?php
// Router for php -S that sends the large .bz2 files slowly (about 3 MB/s), so that a window
// captured during the download shows the bars, sizes and speed on their way.
$path = urldecode(parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH));
$file = realpath($_SERVER['DOCUMENT_ROOT'] . $path);
if ($_SERVER['REQUEST_METHOD'] !== 'GET' || $file === false || substr($file, -4) !== '.bz2'
    || filesize($file) < 10000000) {
    return false;  // everything else as usual
}
header('Content-Type: application/octet-stream');
header('Content-Length: ' . filesize($file));
$handle = fopen($file, 'rb');
while (!feof($handle)) {
    echo fread($handle, 65536);
    flush();
    usleep(20000);
}
