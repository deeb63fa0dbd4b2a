local s, i = 0, 1
while i <= 1000000 do
  s = s + i
  i = i + 1
end
print(s)
