// The net utility stand-in.
