<html>
<script type="text/javascript">
// Browser context-menu entry "添加到拓鲁羽帆宝阅读器": hands the link under the
// mouse (or the link around an image) to the reader as an rssfeed: address.
(function () {
  var page = external.menuArguments;
  var element = page.event.srcElement;
  var link = null;
  if (element.tagName == "A") {
    link = element;
  } else if (element.tagName == "IMG" && element.parentElement &&
             element.parentElement.tagName == "A") {
    link = element.parentElement;
  }
  if (link && link.href) {
    page.location.href = "rssfeed://" + link.href;
  }
})();
</script>
</html>
