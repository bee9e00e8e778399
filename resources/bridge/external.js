// Gives the reader's own pages the object "external" (method names in any
// letter case) over the program's web channel, and reports script errors to
// the program as console errors even when a page's own handler hides them.
// The program puts the function "lanternixTrusted" (of the location) at
// TRUSTED and Qt's web channel client at WEBCHANNEL, both inside this
// function, so that other pages see neither.
(function () {
  window.addEventListener('error', function () { console.error('lanternix: script error'); });
  /*TRUSTED*/
  if (!lanternixTrusted(window.location) || typeof qt === 'undefined' || !qt.webChannelTransport)
    return;
  /*WEBCHANNEL*/
  var names = ['SetRead', 'UpdateAll', 'AddChannel', 'ImportChannel', 'About'];
  var host = null, pending = [];
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.external;
    pending.forEach(function (call) { host.Call(call[0], call[1]); });
    pending = [];
  });
  function call(name, args) {
    if (host) host.Call(name, args); else pending.push([name, args]);
  }
  var methods = {};
  names.forEach(function (name) {
    methods[name.toLowerCase()] = function () { call(name, Array.prototype.slice.call(arguments)); };
  });
  var external = new Proxy({}, {
    get: function (target, name) {
      return typeof name === 'string' ? methods[name.toLowerCase()] : undefined;
    },
    has: function (target, name) {
      return typeof name === 'string' && name.toLowerCase() in methods;
    }
  });
  Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
})();
